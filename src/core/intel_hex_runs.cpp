// The runs of addresses an Intel HEX scan has been given, for its overlap
// check: a run that extends the last one is merged at once; any other is
// found by binary search, checked against its neighbours, and merged with
// them or put between them.
#include "core/intel_hex.h"

#include <cstring>

namespace {

// Last + 1 == First, without wrapping past FFFFFFFF.
bool Adjoins(uint32_t Last, uint32_t First) { return Last != UINT32_MAX && Last + 1 == First; }

} // namespace

HexRunAdded AddHexRun(HexRuns& Runs, uint32_t First, uint32_t Last, uint32_t& Address)
{
    Address = 0;
    // The usual file: the run follows the highest one.
    if (Runs.count == 0 || Runs.runs[Runs.count - 1].last < First) {
        if (Runs.count > 0 && Adjoins(Runs.runs[Runs.count - 1].last, First)) {
            Runs.runs[Runs.count - 1].last = Last;
            return HexRunAdded::Added;
        }
        if (Runs.count == HexRunCapacity)
            return HexRunAdded::Full;
        Runs.runs[Runs.count++] = HexRun{First, Last};
        return HexRunAdded::Added;
    }
    // Elsewhere: the first run that ends at or above First (the highest one
    // does), and the one below it.
    uint32_t Low = 0;
    uint32_t High = Runs.count - 1;
    while (Low < High) {
        uint32_t Middle = Low + (High - Low) / 2;
        if (Runs.runs[Middle].last < First)
            Low = Middle + 1;
        else
            High = Middle;
    }
    HexRun* Above = Runs.runs + Low;
    if (Above->first <= Last) {
        Address = Above->first > First ? Above->first : First;
        return HexRunAdded::Overlap;
    }
    HexRun* Below = Low > 0 ? Above - 1 : nullptr;
    bool JoinsBelow = Below != nullptr && Adjoins(Below->last, First);
    bool JoinsAbove = Adjoins(Last, Above->first);
    if (JoinsBelow && JoinsAbove) {
        Below->last = Above->last;
        std::memmove(Above, Above + 1, (Runs.count - Low - 1) * sizeof(HexRun));
        --Runs.count;
    } else if (JoinsBelow) {
        Below->last = Last;
    } else if (JoinsAbove) {
        Above->first = First;
    } else {
        if (Runs.count == HexRunCapacity)
            return HexRunAdded::Full;
        std::memmove(Above + 1, Above, (Runs.count - Low) * sizeof(HexRun));
        *Above = HexRun{First, Last};
        ++Runs.count;
    }
    return HexRunAdded::Added;
}
