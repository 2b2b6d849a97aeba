// One table of images and inputs through every face: the commands (the built
// binary, --json), the page's face (its exports, compiled natively here) and
// the dialogue for crystals. Whatever two faces both show must be the same
// value: the image's report member for member, the plan's new block, ranges,
// deviation and refusal, and the block the dialogue writes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/binary_harness.h"
#include "web/web.h"

namespace {

struct TableImage {
    std::string name;
    size_t size;
    std::string blockHex; // "-": none
};

struct TableInput {
    std::string kind; // crystal, calibration, block
    std::vector<std::string> values;
};

struct Table {
    std::vector<TableImage> images;
    std::vector<TableInput> inputs;
};

Table ReadTable()
{
    Table Read;
    std::ifstream File(QUARZSET_EQUIVALENCE_TABLE);
    std::string Line;
    while (std::getline(File, Line)) {
        if (Line.empty() || Line[0] == '#')
            continue;
        std::istringstream Words(Line);
        std::string Kind;
        Words >> Kind;
        if (Kind == "image") {
            TableImage Image;
            Words >> Image.name >> Image.size >> Image.blockHex;
            Read.images.push_back(Image);
        } else {
            TableInput Input{Kind, {}};
            for (std::string Value; Words >> Value;)
                Input.values.push_back(Value);
            Read.inputs.push_back(Input);
        }
    }
    return Read;
}

std::string ImageBytes(const TableImage& Image)
{
    std::string Bytes(Image.size, '\x5A');
    if (Image.blockHex != "-")
        for (size_t At = 0; At < 36; ++At)
            Bytes[Image.size - 36 + At] = static_cast<char>(std::stoi(Image.blockHex.substr(2 * At, 2), nullptr, 16));
    return Bytes;
}

// The members of a JSON object written one a line, by key (the words of a
// block are one member: the array's lines joined).
std::map<std::string, std::string> Members(const std::string& Json)
{
    std::map<std::string, std::string> Found;
    std::istringstream Lines(Json);
    std::string Line, Key;
    while (std::getline(Lines, Line)) {
        if (Line.rfind("  \"", 0) == 0) {
            size_t End = Line.find('"', 3);
            Key = Line.substr(3, End - 3);
            std::string Value = Line.substr(End + 3);
            if (!Value.empty() && Value.back() == ',')
                Value.pop_back();
            Found[Key] = Value;
        } else if (Line.rfind("    ", 0) == 0 || Line == "  ]" || Line == "  ],") {
            Found[Key] += Line == "  ]," ? "  ]" : Line;
        }
    }
    return Found;
}

// The page face's answer for an image and one input.
std::string PageAnswerFor(const std::string& Bytes, const TableInput* Input)
{
    size_t Count = Bytes.size() < 36 ? Bytes.size() : 36;
    std::memcpy(PageTail(), Bytes.data() + Bytes.size() - Count, Count);
    auto HandText = [](uint32_t Index, const std::string& Text) {
        std::memcpy(PageText(Index), Text.data(), Text.size());
        return static_cast<uint32_t>(Text.size());
    };
    const double Size = static_cast<double>(Bytes.size());
    const uint32_t Tail = static_cast<uint32_t>(Count);
    uint32_t Length = 0;
    if (Input == nullptr)
        Length = PageInspect(Size, Tail);
    else if (Input->kind == "crystal")
        Length = PagePatchCrystal(Size, Tail, HandText(0, Input->values[0]));
    else {
        // Every pair: the sets in text 0, the measured values in text 1, a
        // line each.
        std::string Sets, Measured;
        for (size_t At = 0; At + 1 < Input->values.size(); At += 2) {
            Sets += (At == 0 ? "" : "\n") + Input->values[At];
            Measured += (At == 0 ? "" : "\n") + Input->values[At + 1];
        }
        Length = PagePatchCalibration(Size, Tail, HandText(0, Sets), HandText(1, Measured), HandText(2, ""), 0);
    }
    return std::string(reinterpret_cast<const char*>(PageResultBytes()), Length);
}

std::vector<std::string> PatchArguments(const TableInput& Input)
{
    if (Input.kind == "crystal")
        return {"--crystal", Input.values[0]};
    if (Input.kind == "calibration") {
        std::vector<std::string> Pairs;
        for (size_t At = 0; At + 1 < Input.values.size(); At += 2)
            Pairs.insert(Pairs.end(), {"--at", Input.values[At], "--measured", Input.values[At + 1]});
        return Pairs;
    }
    return {"--block", Input.values[0]};
}

BinaryRun Tool(const TempDir& Dir, std::vector<std::string> Arguments)
{
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = std::move(Arguments);
    return RunBinary(Options);
}

// The members only one face has: the commands' name of the image and what
// they did with it, the page's reading of its fields.
bool IsFaceOwn(const std::string& Key)
{
    return Key == "image" || Key == "dry_run" || Key == "written" || Key == "output" || Key == "backup" ||
           Key == "shown" || Key.ends_with("_field") || Key.ends_with("_fields") || Key.ends_with("_hint");
}

// Strict JSON text: valid UTF-8, and no number JSON does not have (an
// infinity or a NaN) outside the strings.
void ExpectStrictJson(const std::string& Json)
{
    bool IsInString = false;
    for (size_t At = 0; At < Json.size(); ++At) {
        uint8_t Byte = static_cast<uint8_t>(Json[At]);
        if (Byte >= 0x80) {
            size_t Length = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC2 ? 2 : 0;
            ASSERT_NE(Length, 0u) << "a byte of no UTF-8 sequence at " << At;
            for (size_t Next = 1; Next < Length; ++Next)
                ASSERT_EQ(static_cast<uint8_t>(Json[At + Next]) & 0xC0, 0x80) << At;
            At += Length - 1;
            continue;
        }
        if (Byte == '\\' && IsInString) {
            ++At;
            continue;
        }
        if (Byte == '"')
            IsInString = !IsInString;
        if (!IsInString) {
            ASSERT_TRUE(Json.compare(At, 8, "Infinity") != 0 && Json.compare(At, 3, "NaN") != 0) << Json;
        }
    }
}

void ExpectSameMembers(const std::string& Commands, const std::string& Page)
{
    ExpectStrictJson(Commands);
    ExpectStrictJson(Page);
    std::map<std::string, std::string> FromCommands = Members(Commands), FromPage = Members(Page);
    ASSERT_TRUE(FromCommands.count("block") && FromCommands.count("words")) << Commands;
    for (const auto& [Key, Value] : FromCommands) {
        if (IsFaceOwn(Key))
            continue;
        ASSERT_TRUE(FromPage.count(Key)) << "the page has no " << Key << "\n" << Page;
        EXPECT_EQ(FromPage[Key], Value) << Key;
    }
    for (const auto& [Key, Value] : FromPage)
        EXPECT_TRUE(IsFaceOwn(Key) || FromCommands.count(Key)) << "the commands have no " << Key;
}

class Equivalence : public testing::Test {
protected:
    static void SetUpTestSuite() { PageStart(); }
};

TEST_F(Equivalence, InspectGivesTheSameReportInEveryFace)
{
    for (const TableImage& Image : ReadTable().images) {
        SCOPED_TRACE(Image.name);
        TempDir Dir;
        const std::string Bytes = ImageBytes(Image);
        Dir.write("fw.bin", Bytes);
        BinaryRun Inspect = Tool(Dir, {"inspect", "fw.bin", "--json"});
        EXPECT_EQ(Inspect.status, Image.blockHex == "-" || Image.name == "unframed" ? 1 : 0) << Inspect.errors;
        const std::string Page = PageAnswerFor(Bytes, nullptr);
        ExpectSameMembers(Inspect.output, Page);
        // An image without a block has no crystals at all.
        if (Members(Page)["framed"] == "false") {
            for (const char* Key : {"crystal_min", "crystal_max", "agreed_min", "output_crystal", "crystal_simplest"})
                EXPECT_EQ(Members(Page)[Key], "null") << Key;
        }
        // Every text the page shows, the commands' text shows too.
        const std::string Text = Tool(Dir, {"inspect", "fw.bin"}).output;
        const std::string Shown = Members(Page)["shown"];
        for (size_t At = Shown.find(": \""); At != std::string::npos; At = Shown.find(": \"", At + 1)) {
            std::string Value = Shown.substr(At + 3, Shown.find('"', At + 3) - At - 3);
            EXPECT_NE(Text.find(Value == "<0.001" ? "below 0.001" : Value), std::string::npos)
                << Value << " is not in\n" << Text;
        }
    }
}

TEST_F(Equivalence, APatchIsPlannedAndRefusedAlikeInEveryFace)
{
    const Table Cases = ReadTable();
    for (const TableImage& Image : Cases.images)
        for (const TableInput& Input : Cases.inputs) {
            SCOPED_TRACE(Image.name + " with " + Input.kind + " " + Input.values[0]);
            TempDir Dir;
            const std::string Bytes = ImageBytes(Image);
            Dir.write("fw.bin", Bytes);
            std::vector<std::string> Arguments = {"patch", "fw.bin", "--dry-run", "--json"};
            for (const std::string& Each : PatchArguments(Input))
                Arguments.push_back(Each);
            BinaryRun Patch = Tool(Dir, Arguments);
            ASSERT_TRUE(Patch.status == 0 || Patch.status == 1) << Patch.errors;
            // The text reads less of the image than the JSON (no crystal
            // ranges); it plans and refuses alike all the same.
            Arguments.erase(Arguments.begin() + 3);
            BinaryRun AsText = Tool(Dir, Arguments);
            EXPECT_EQ(AsText.status, Patch.status) << AsText.errors;
            EXPECT_EQ(AsText.errors, Patch.errors);
            EXPECT_EQ(Dir.read("fw.bin"), Bytes);
            if (Patch.status == 0)
                EXPECT_EQ(Patch.errors, "");
            else
                EXPECT_TRUE(Patch.errors.ends_with("; nothing written\n") ||
                            Patch.errors.ends_with("; the image is unchanged\n"))
                    << Patch.errors;
            if (Patch.status == 0) {
                const std::string Block = Members(Patch.output)["new_block"];
                EXPECT_NE(AsText.output.find("New block:    " + Block.substr(1, Block.size() - 2) + "\n"),
                          std::string::npos)
                    << AsText.output;
            }
            if (Input.kind == "block")
                continue; // the page takes no block
            const std::string Page = PageAnswerFor(Bytes, &Input);
            if (!Patch.output.empty()) {
                ExpectSameMembers(Patch.output, Page);
            } else {
                // Refused before the image was read: the request's own refusal.
                std::map<std::string, std::string> FromPage = Members(Page);
                ASSERT_NE(FromPage["refusal"], "null") << Page;
                EXPECT_NE(Patch.errors.find(FromPage["usable_min"]), std::string::npos) << Patch.errors;
            }
            if (Input.kind != "crystal")
                continue;
            // The dialogue writes the block the commands plan, for every
            // crystal they accept.
            std::map<std::string, std::string> Planned = Members(Page);
            if (Planned["refusal"] != "null")
                continue;
            BinaryRun Dialogue = RunBinary(Input.values[0] + "\r\nfw.bin\r\n", Dir.path());
            ASSERT_EQ(Dialogue.status, 0) << Dialogue.output;
            std::string Written = Dir.read("fw.bin").substr(Bytes.size() - 36);
            std::string Hex;
            for (char Each : Written) {
                static const char Digits[] = "0123456789ABCDEF";
                Hex += Digits[static_cast<uint8_t>(Each) >> 4];
                Hex += Digits[static_cast<uint8_t>(Each) & 0xF];
            }
            EXPECT_EQ("\"" + Hex + "\"", Planned["new_block"]);
        }
}

} // namespace
