// The inputs the fuzzers start from and the ones they found failing, as
// committed under tests/fuzz: corpus/<target>/ and findings/<target>/.
#pragma once

#include <string>
#include <vector>

struct FuzzCase {
    std::string name; // the file's path below tests/fuzz
    std::string bytes;
};

// Every seed and every finding of Target, in name order.
std::vector<FuzzCase> FuzzCases(const std::string& Target);

