// Reads the committed fuzz inputs of one target.
#include "support/fuzz_cases.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

// Loads the regular files of a target's corpus and findings directories as raw bytes, naming each
// by its path below the root so that seeds and findings stay distinguishable; a directory that
// cannot be opened contributes nothing instead of throwing, and the final sort is needed because
// directory order is unspecified.
std::vector<FuzzCase> FuzzCases(const std::string& Target)
{
    namespace fs = std::filesystem;
    const fs::path Root = QUARZSET_FUZZ_CASES_DIR;
    std::vector<FuzzCase> Cases;
    for (const char* Kind : {"corpus", "findings"}) {
        std::error_code Missing;
        for (const fs::directory_entry& Entry : fs::directory_iterator(Root / Kind / Target, Missing)) {
            if (!Entry.is_regular_file())
                continue;
            std::ifstream In(Entry.path(), std::ios::binary);
            std::ostringstream Bytes;
            Bytes << In.rdbuf();
            Cases.push_back({fs::relative(Entry.path(), Root).string(), Bytes.str()});
        }
    }
    std::sort(Cases.begin(), Cases.end(), [](const FuzzCase& A, const FuzzCase& B) { return A.name < B.name; });
    return Cases;
}
