// libFuzzer target: the decimal conversion and the number reader on arbitrary
// bytes, in this process (see number_property.h). Each input's conversion is
// compared with the reference conversion, worked out from the definition in
// exact arithmetic: they must agree in every bit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/number_property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Violation = CheckNumberReader(Data, Size);
    if (!Violation.empty()) {
        std::fprintf(stderr, "number reader property violated: %s\n", Violation.c_str());
        std::abort();
    }
    return 0;
}
