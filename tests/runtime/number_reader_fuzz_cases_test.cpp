// The number reader fuzzer's seeds and findings, replayed in every build:
// each must keep the properties the fuzzer checks (support/number_property.h).
#include <gtest/gtest.h>

#include "support/fuzz_cases.h"
#include "support/number_property.h"

namespace {

TEST(NumberReaderFuzzCases, EverySeedAndFindingKeepsTheProperties)
{
    const std::vector<FuzzCase> Cases = FuzzCases("number_reader");
    ASSERT_FALSE(Cases.empty());
    for (const FuzzCase& Case : Cases) {
        const auto* Bytes = reinterpret_cast<const uint8_t*>(Case.bytes.data());
        EXPECT_EQ(CheckNumberReader(Bytes, Case.bytes.size()), "") << Case.name;
    }
}

} // namespace
