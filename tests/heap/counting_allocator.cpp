// The replaced allocation functions: with the GNU C library the program's own
// malloc is the one every caller reaches, the library included, and the
// library's allocator stays reachable as __libc_malloc and its relatives.
#include "heap/counting_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Both variables are set before any code runs, so an allocation made ahead of the first
// constructor finds the counter disarmed and at zero.
bool IsArmed = false;
AllocationCounts Counts{};

} // namespace

void ArmAllocationCounter()
{
    Counts = {};
    IsArmed = true;
}

void DisarmAllocationCounter() { IsArmed = false; }

AllocationCounts CountedAllocations() { return Counts; }

// A sanitizer brings an allocator of its own, which these would replace.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define QUARZSET_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Clang tells of a sanitizer through __has_feature, GCC through these two macros. Defining the
// name a second time with the same value is allowed, so both tests may hold.
#define QUARZSET_OWN_ALLOCATOR 1
#endif

#if defined(__GLIBC__) && !defined(QUARZSET_OWN_ALLOCATOR)

// A const at namespace scope is local to its file unless it was declared extern first; the
// declaration in the header is what lets the tests link to this one.
const bool IsCountingAllocations = true;

namespace {

void CountMalloc()
{
    if (IsArmed)
        ++Counts.mallocCount;
}

void CountNew()
{
    if (IsArmed)
        ++Counts.newCount;
}

} // namespace

extern "C" {
// Named directly, because a call to malloc from the replacements below would land in the
// replacement again and recurse without end.
void* __libc_malloc(size_t Size);
void* __libc_calloc(size_t Count, size_t Size);
void* __libc_realloc(void* Block, size_t Size);
void* __libc_memalign(size_t Alignment, size_t Size);
void __libc_free(void* Block);

void* malloc(size_t Size) noexcept
{
    CountMalloc();
    return __libc_malloc(Size);
}

void* calloc(size_t Count, size_t Size) noexcept
{
    CountMalloc();
    return __libc_calloc(Count, Size);
}

void* realloc(void* Block, size_t Size) noexcept
{
    CountMalloc();
    return __libc_realloc(Block, Size);
}

// Releases are not counted. A block from any form in this file may come here, since they all draw
// on the same allocator.
void free(void* Block) noexcept { __libc_free(Block); }

void* memalign(size_t Alignment, size_t Size) noexcept
{
    CountMalloc();
    return __libc_memalign(Alignment, Size);
}

void* aligned_alloc(size_t Alignment, size_t Size) noexcept
{
    CountMalloc();
    return __libc_memalign(Alignment, Size);
}

int posix_memalign(void** Block, size_t Alignment, size_t Size) noexcept
{
    CountMalloc();
    void* Got = __libc_memalign(Alignment, Size);
    if (Got == nullptr)
        return 12; // ENOMEM
    *Block = Got;
    return 0;
}

void* valloc(size_t Size) noexcept
{
    CountMalloc();
    return __libc_memalign(4096, Size);
}

void* pvalloc(size_t Size) noexcept
{
    CountMalloc();
    // Rounds the size up to whole pages of 4096 bytes: 1 gives 4096, 4096 stays as it is, 4097
    // gives 8192.
    return __libc_memalign(4096, (Size + 4095) & ~size_t{4095});
}
}

namespace {

// Every form of operator new ends here. It calls the __libc_ functions directly, so one new raises
// newCount and leaves mallocCount alone. The forms without an alignment pass 0, which selects the
// plain malloc branch.
void* NewBlock(size_t Size, size_t Alignment)
{
    CountNew();
    // A new of zero bytes must still give a pointer that is not null, so at least one byte is
    // asked for.
    void* Got = Alignment <= alignof(std::max_align_t) ? __libc_malloc(Size == 0 ? 1 : Size)
                                                        : __libc_memalign(Alignment, Size == 0 ? 1 : Size);
    // Ending the process here means that no form returns null or throws, the nothrow ones
    // included.
    if (Got == nullptr)
        std::abort(); // out of memory in a test program
    return Got;
}

} // namespace

void* operator new(size_t Size) { return NewBlock(Size, 0); }
void* operator new[](size_t Size) { return NewBlock(Size, 0); }
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return NewBlock(Size, 0); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return NewBlock(Size, 0); }
void* operator new(size_t Size, std::align_val_t Alignment) { return NewBlock(Size, size_t(Alignment)); }
void* operator new[](size_t Size, std::align_val_t Alignment) { return NewBlock(Size, size_t(Alignment)); }
void* operator new(size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(Size, size_t(Alignment));
}
void* operator new[](size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(Size, size_t(Alignment));
}

// Blocks from __libc_memalign are released by the same __libc_free, so the forms with a size or an
// alignment can ignore those arguments.
void operator delete(void* Block) noexcept { __libc_free(Block); }
void operator delete[](void* Block) noexcept { __libc_free(Block); }
void operator delete(void* Block, size_t) noexcept { __libc_free(Block); }
void operator delete[](void* Block, size_t) noexcept { __libc_free(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { __libc_free(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { __libc_free(Block); }
void operator delete(void* Block, std::align_val_t) noexcept { __libc_free(Block); }
void operator delete[](void* Block, std::align_val_t) noexcept { __libc_free(Block); }
void operator delete(void* Block, size_t, std::align_val_t) noexcept { __libc_free(Block); }
void operator delete[](void* Block, size_t, std::align_val_t) noexcept { __libc_free(Block); }
void operator delete(void* Block, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(Block); }
void operator delete[](void* Block, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(Block); }

#else

// The allocator in place is left alone. The arming functions still link, but the counts stay at
// zero.
const bool IsCountingAllocations = false;

#endif
