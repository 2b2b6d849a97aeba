// One table of images and inputs through every face: the commands (the built
// binary, --json), the page's face (its exports, compiled natively here) and
// the dialogue for crystals. Whatever two faces both show must be the same
// value: the image's report member for member, how each typed field was read
// (the commands' message names the field, its status and hint as the page's
// answer has them), the plan's new block, ranges, deviation and refusal, and
// the block the dialogue writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/binary_harness.h"
#include "support/hex_text.h"
#include "web/web.h"

namespace {

struct TableImage {
    std::string name;
    uint64_t size;
    std::string blockHex; // "-": none
    bool isHex;           // kept as Intel HEX (HexForm below)
};

// How an image of the table kept as Intel HEX is written: 16-byte records
// from address 08000000, extended linear addresses, CR LF.
constexpr uint32_t HexLow = 0x08000000;
const HexText::HexForm HexForm{16, HexText::Addressing::Linear, true};

struct TableInput {
    std::string kind; // crystal, calibration, block
    std::vector<std::string> values;
    bool hasResolution = false;
    std::string resolution;
    std::vector<std::string> own; // each reading's own resolution ("" none)
    bool hasTimebase = false;
    std::string timebase;
};

struct Table {
    std::vector<TableImage> images;
    std::vector<TableInput> inputs;
};

// The words of a line; a word in double quotes may hold blanks or be empty.
std::vector<std::string> Words(const std::string& Line)
{
    std::vector<std::string> Found;
    for (size_t At = 0; At < Line.size();) {
        if (Line[At] == ' ') {
            ++At;
            continue;
        }
        const bool IsQuoted = Line[At] == '"';
        const size_t End = IsQuoted ? Line.find('"', At + 1) : Line.find(' ', At);
        const size_t Stop = End == std::string::npos ? Line.size() : End;
        Found.push_back(Line.substr(At + (IsQuoted ? 1 : 0), Stop - At - (IsQuoted ? 1 : 0)));
        At = Stop + (IsQuoted ? 1 : 0);
    }
    return Found;
}

Table ReadTable()
{
    Table Read;
    std::ifstream File(QUARZSET_EQUIVALENCE_TABLE);
    std::string Line;
    while (std::getline(File, Line)) {
        if (Line.empty() || Line[0] == '#')
            continue;
        std::vector<std::string> Each = Words(Line);
        if (Each[0] == "image") {
            Read.images.push_back(TableImage{Each[1], std::stoull(Each[2]), Each[3], Each.size() > 4 && Each[4] == "hex"});
            continue;
        }
        TableInput Input{Each[0], {}, false, "", {}, false, ""};
        for (size_t At = 1; At < Each.size(); ++At) {
            if (Each[At] == "resolution" && At + 1 < Each.size()) {
                Input.hasResolution = true;
                Input.resolution = Each[++At];
            } else if (Each[At] == "own" && At + 1 < Each.size() && !Input.values.empty()) {
                Input.own.resize((Input.values.size() + 1) / 2);
                Input.own.back() = Each[++At];
            } else if (Each[At] == "timebase" && At + 1 < Each.size()) {
                Input.hasTimebase = true;
                Input.timebase = Each[++At];
            } else {
                Input.values.push_back(Each[At]);
            }
        }
        Read.inputs.push_back(Input);
    }
    return Read;
}

// The image's last min(size, 36) bytes: its block, after bytes 0x5A.
std::string ImageTail(const TableImage& Image)
{
    std::string Tail(Image.size < 36 ? Image.size : 36, '\x5A');
    if (Image.blockHex != "-")
        for (size_t At = 0; At < 36; ++At)
            Tail[At] = static_cast<char>(std::stoi(Image.blockHex.substr(2 * At, 2), nullptr, 16));
    return Tail;
}

// An image larger than this is written as a sparse file.
constexpr uint64_t WrittenWhole = 1 << 20;

// The bytes of the file of an image that is written whole.
std::string FileBytes(const TableImage& Image)
{
    const std::string Tail = ImageTail(Image);
    const std::string Bytes = std::string(Image.size - Tail.size(), '\x5A') + Tail;
    return Image.isHex ? HexText::MakeHex(Bytes, HexLow, HexForm) : Bytes;
}

void WriteImage(const TempDir& Dir, const TableImage& Image)
{
    const std::string Tail = ImageTail(Image);
    if (Image.size <= WrittenWhole) {
        Dir.write("fw.bin", FileBytes(Image));
        return;
    }
    const int File = open(Dir.file("fw.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(File, 0);
    ASSERT_EQ(ftruncate(File, static_cast<off_t>(Image.size - Tail.size())), 0);
    ASSERT_EQ(pwrite(File, Tail.data(), Tail.size(), static_cast<off_t>(Image.size - Tail.size())),
              static_cast<ssize_t>(Tail.size()));
    close(File);
}

// The image's size and last bytes now: what a face may have changed.
std::string ImageNow(const TempDir& Dir, const TableImage& Image)
{
    if (Image.size <= WrittenWhole)
        return Dir.read("fw.bin");
    const int File = open(Dir.file("fw.bin").c_str(), O_RDONLY);
    std::string Tail(36, '\0');
    const ssize_t Got = pread(File, Tail.data(), 36, static_cast<off_t>(Image.size - 36));
    const off_t Size = lseek(File, 0, SEEK_END);
    close(File);
    return std::to_string(Size) + ":" + Tail.substr(0, Got < 0 ? 0 : static_cast<size_t>(Got));
}

std::string ImageBefore(const TableImage& Image)
{
    if (Image.size <= WrittenWhole)
        return FileBytes(Image);
    return std::to_string(Image.size) + ":" + ImageTail(Image);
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

// The value of "Key" in a one-line object's text: a string without its
// quotes, or the word (null, a number).
std::string Inner(const std::string& Object, const std::string& Key)
{
    size_t At = Object.find("\"" + Key + "\": ");
    if (At == std::string::npos)
        return "";
    At += Key.size() + 4;
    if (Object[At] == '"')
        return Object.substr(At + 1, Object.find('"', At + 1) - At - 1);
    return Object.substr(At, Object.find_first_of(",}", At) - At);
}

// The calibration's pairs: the sets in text 0, the measured values in text 1,
// a line each; a set without its measured value ends the sets.
std::string Lines(const TableInput& Input, size_t First)
{
    std::string Joined;
    for (size_t At = First; At < Input.values.size(); At += 2)
        Joined += (At == First ? "" : "\n") + Input.values[At];
    return Joined;
}

// Each reading's own resolution, one a line as the page's fields give them.
std::string OwnLines(const TableInput& Input)
{
    std::string Joined;
    for (size_t At = 0; At < Input.own.size(); ++At)
        Joined += (At == 0 ? "" : "\n") + Input.own[At];
    return Joined;
}

// The page face's answer for an image and one input (none: inspect).
std::string PageAnswerFor(const TableImage& Image, const TableInput* Input)
{
    const std::string Tail = ImageTail(Image);
    std::memcpy(PageTail(), Tail.data(), Tail.size());
    auto HandText = [](uint32_t Index, const std::string& Text) {
        std::memcpy(PageText(Index), Text.data(), Text.size());
        return static_cast<uint32_t>(Text.size());
    };
    double Size = static_cast<double>(Image.size);
    uint32_t Count = static_cast<uint32_t>(Tail.size());
    if (Image.isHex) {
        // The file's text through the module's buffer, in the page's chunks.
        const std::string File = FileBytes(Image);
        const size_t Chunk = PageTextCount * PageTextCapacity;
        PageHexStart();
        for (size_t At = 0; At < File.size(); At += Chunk) {
            const std::string Part = File.substr(At, Chunk);
            std::memcpy(PageText(0), Part.data(), Part.size());
            if (PageHexScan(static_cast<uint32_t>(Part.size())) != 0)
                break;
        }
        PageHexFinish();
        Size = static_cast<double>(File.size());
        Count = PageHexTail;
    }
    uint32_t Length = 0;
    if (Input == nullptr)
        Length = PageInspect(Size, Count);
    else if (Input->kind == "crystal")
        Length = PagePatchCrystal(Size, Count, HandText(0, Input->values[0]), 0);
    else
        Length = PagePatchCalibration(Size, Count, HandText(0, Lines(*Input, 0)), HandText(1, Lines(*Input, 1)),
                                      HandText(2, Input->resolution), HandText(3, OwnLines(*Input)),
                                      HandText(4, Input->timebase), 0);
    return std::string(reinterpret_cast<const char*>(PageResultBytes()), Length);
}

std::vector<std::string> PatchArguments(const TableInput& Input)
{
    if (Input.kind == "crystal")
        return {"--crystal", Input.values[0]};
    if (Input.kind == "block")
        return {"--block", Input.values[0]};
    // The resolution for all and the timebase before the readings; each
    // reading's own resolution after it.
    std::vector<std::string> Pairs;
    if (Input.hasResolution)
        Pairs.insert(Pairs.end(), {"--resolution", Input.resolution});
    if (Input.hasTimebase)
        Pairs.insert(Pairs.end(), {"--timebase", Input.timebase});
    for (size_t At = 0; At < Input.values.size(); At += 2) {
        Pairs.insert(Pairs.end(), {"--at", Input.values[At]});
        if (At + 1 < Input.values.size())
            Pairs.insert(Pairs.end(), {"--measured", Input.values[At + 1]});
        if (At / 2 < Input.own.size() && !Input.own[At / 2].empty())
            Pairs.insert(Pairs.end(), {"--resolution", Input.own[At / 2]});
    }
    return Pairs;
}

// ---- How the commands word a field that was not read --------------------------

// A member's word: a string's text without its quotes; "" for null.
std::string Word(const std::string& Value) { return Value == "null" ? "" : Value.substr(1, Value.size() - 2); }

// What a field's hint, as the page's answer names it with the numbers it
// suggests, says in the commands' words.
struct HintRead {
    std::string kind;
    std::string suggested;
    std::string alternative;
};
std::string HintWords(const HintRead& Hint)
{
    if (Hint.kind == "decimal_comma")
        return "write the decimal point as a point, not a comma (" + Hint.suggested + ")";
    if (Hint.kind == "separators")
        return "write the digits without separators (" + Hint.suggested + ")";
    if (Hint.kind == "unit")
        return "give plain hertz, without a unit (" + Hint.suggested +
               (Hint.alternative.empty() ? ")" : " or " + Hint.alternative + ")");
    if (Hint.kind == "megahertz")
        return "looks like MHz: " + Hint.suggested + " Hz?";
    if (Hint.kind == "kilohertz")
        return "looks like kHz: " + Hint.suggested + " Hz?";
    return "";
}

// A number field: the option, the text as typed and the words of its status
// and hint.
std::string NumberWords(const std::string& Option, const std::string& Text, const std::string& Status,
                        const HintRead& Hint)
{
    const std::string Said = Option + ": '" + Text + "' ";
    if (Status == "empty")
        return Said + "is empty: a number of hertz is needed";
    if (Status == "not_positive")
        return Said + "is not above 0 Hz";
    if (Status == "out_of_range")
        return Said + "is not a resolution from 1e-30 to 1e30 Hz";
    if (!Hint.kind.empty())
        return Said + "is not a number: " + HintWords(Hint);
    return Said + "is not a number (digits, an optional point and exponent)";
}

// A field's hint in the page's answer: the members NAME_hint,
// NAME_suggestion and NAME_alternative of Page (an object's members), or of
// the one-line object Fields.
HintRead HintIn(std::map<std::string, std::string>& Page, const std::string& Name)
{
    return HintRead{Word(Page[Name + "_hint"]), Word(Page[Name + "_suggestion"]), Word(Page[Name + "_alternative"])};
}
HintRead HintIn(const std::string& Fields, const std::string& Name)
{
    auto Inside = [&](const std::string& Key) {
        const std::string Value = Inner(Fields, Key);
        return Value == "null" ? std::string() : Value;
    };
    return HintRead{Inside(Name + "_hint"), Inside(Name + "_suggestion"), Inside(Name + "_alternative")};
}

// The message the commands must give for the first field the page's answer
// says was not read, in the order the reader names them; "" when every field
// was read.
std::string FirstFieldWords(const TableInput& Input, std::map<std::string, std::string>& Page)
{
    if (Input.kind == "crystal") {
        const std::string Status = Word(Page["crystal_field"]);
        return Status == "ok" ? "" : NumberWords("--crystal", Input.values[0], Status, HintIn(Page, "crystal"));
    }
    if (Word(Page["readings_field"]) == "too_many")
        return "--at: given too often (at most 16 measurements)";
    if (Word(Page["readings_field"]) == "unpaired")
        return "patch: --at and --measured come in pairs, one of each for every measurement";
    if (Word(Page["resolution_field"]) != "ok")
        return NumberWords("--resolution", Input.resolution, Word(Page["resolution_field"]), HintIn(Page, "resolution"));
    if (Word(Page["timebase_field"]) != "ok")
        return "--timebase: '" + Input.timebase + "' is not a timebase accuracy from 0 to 1000 ppm";
    const std::string Pairs = Page["pair_fields"];
    size_t At = 0;
    for (size_t Pair = 0; (At = Pairs.find('{', At)) != std::string::npos; ++Pair) {
        const std::string Fields = Pairs.substr(At, Pairs.find('}', At) - At + 1);
        At += Fields.size();
        if (Inner(Fields, "set_field") != "ok")
            return "--at: '" + Input.values[2 * Pair] + "' is not a whole number of hertz from 1 to 99999999";
        const std::string& Measured = Input.values[2 * Pair + 1];
        if (Inner(Fields, "measured_field") == "misplaced") {
            // Far from its setting: typed in kHz or MHz, or given crosswise.
            const std::string Said = "--measured: '" + Measured + "' is far from its setting --at " +
                                     Input.values[2 * Pair] + "; ";
            const HintRead Hint = HintIn(Fields, "measured");
            if (Hint.kind != "crosswise")
                return Said + HintWords(Hint);
            const size_t Other = std::stoul(Inner(Fields, "fits_reading"));
            return Said + "it fits --at " + Input.values[2 * (Other - 1)] + " (reading " + std::to_string(Other) +
                   "): are the pairs given crosswise? Give each --measured after its own --at";
        }
        if (Inner(Fields, "measured_field") != "ok")
            return NumberWords("--measured", Measured, Inner(Fields, "measured_field"), HintIn(Fields, "measured"));
        if (Inner(Fields, "resolution_field") == "no_last_digit")
            return "--measured: '" + Measured +
                   "' has no last digit to take the counter's resolution from; give --resolution HZ";
        if (Inner(Fields, "resolution_field") != "ok")
            return NumberWords("--resolution", Input.own.at(Pair), Inner(Fields, "resolution_field"),
                               HintIn(Fields, "resolution"));
    }
    return "";
}

BinaryRun Tool(const TempDir& Dir, std::vector<std::string> Arguments)
{
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = std::move(Arguments);
    return RunBinary(Options);
}

// The members only one face has: the commands' name of the image and what
// they did with it, the page's reading of its fields, its texts and the
// edits of an Intel HEX file it writes itself.
bool IsFaceOwn(const std::string& Key)
{
    return Key == "image" || Key == "dry_run" || Key == "written" || Key == "output" || Key == "backup" ||
           Key == "shown" || Key == "edits" || Key.ends_with("_field") || Key.ends_with("_fields") ||
           Key.ends_with("_hint") || Key.ends_with("_suggestion") || Key.ends_with("_alternative");
}

// The form the commands give an image of the table.
void ExpectForm(const std::string& Commands, const TableImage& Image)
{
    const std::map<std::string, std::string> Found = Members(Commands);
    if (!Image.isHex) {
        EXPECT_EQ(Found.count("intel_hex"), 0u);
        return;
    }
    const uint64_t High = HexLow + Image.size - 1;
    ASSERT_EQ(Found.count("intel_hex"), 1u) << Commands;
    EXPECT_EQ(Found.at("intel_hex"), "{\"file_size\": " + std::to_string(FileBytes(Image).size()) +
                                         ", \"address_low\": " + std::to_string(HexLow) + ", \"address_high\": " +
                                         std::to_string(High) + ", \"block_address\": " + std::to_string(High - 35) +
                                         "}");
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

const std::string Usage = "\nTry 'quarzset --help'.\n";
const std::string TooLarge = "quarzset: cannot read 'fw.bin' (file too large, code 98); the image is unchanged\n";

class Equivalence : public testing::Test {
protected:
    static void SetUpTestSuite() { PageStart(); }
};

TEST_F(Equivalence, InspectGivesTheSameReportInEveryFace)
{
    for (const TableImage& Image : ReadTable().images) {
        SCOPED_TRACE(Image.name);
        TempDir Dir;
        WriteImage(Dir, Image);
        BinaryRun Inspect = Tool(Dir, {"inspect", "fw.bin", "--json"});
        const std::string Page = PageAnswerFor(Image, nullptr);
        if (Image.size > ImageSizeLimit) {
            // Neither face reads a block from an image too large to be one.
            EXPECT_EQ(Inspect.status, 2);
            EXPECT_EQ(Inspect.errors, TooLarge);
            EXPECT_EQ(Inspect.output, "");
            EXPECT_EQ(Members(Page)["image_state"], "\"too_large\"");
            EXPECT_EQ(Members(Page)["framed"], "false");
            continue;
        }
        EXPECT_EQ(Inspect.status, Image.blockHex == "-" || Image.name.starts_with("unframed") ? 1 : 0)
            << Inspect.errors;
        ExpectSameMembers(Inspect.output, Page);
        ExpectForm(Inspect.output, Image);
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
            EXPECT_NE(Text.find(Value), std::string::npos) << Value << " is not in\n" << Text;
        }
        // An error below the least shown is below it in the text as well.
        for (size_t At = Shown.find("{\"below\": \""); At != std::string::npos; At = Shown.find("{\"below\": \"", At + 1))
            EXPECT_NE(Text.find("below " + Shown.substr(At + 11, Shown.find('"', At + 11) - At - 11)), std::string::npos);
    }
}

TEST_F(Equivalence, APatchIsPlannedAndRefusedAlikeInEveryFace)
{
    const Table Cases = ReadTable();
    for (const TableImage& Image : Cases.images)
        for (const TableInput& Input : Cases.inputs) {
            SCOPED_TRACE(Image.name + " with " + Input.kind + " '" + (Input.values.empty() ? "" : Input.values[0]) +
                         "' ...");
            std::map<std::string, std::string> Page;
            if (Input.kind != "block") // the page takes no block
                Page = Members(PageAnswerFor(Image, &Input));
            const std::string Refused = Input.kind == "block" ? "" : FirstFieldWords(Input, Page);
            // A field not read is refused before the image is touched: seen
            // on two images, one of them too large to read.
            const bool IsNotRead = !Refused.empty() || (Input.kind == "block" && Input.values[0].size() != 72);
            if (IsNotRead && Image.name != "framed-125mhz" && Image.size <= ImageSizeLimit)
                continue;
            TempDir Dir;
            WriteImage(Dir, Image);
            std::vector<std::string> Arguments = {"patch", "fw.bin", "--dry-run", "--json"};
            for (const std::string& Each : PatchArguments(Input))
                Arguments.push_back(Each);
            BinaryRun Patch = Tool(Dir, Arguments);
            // The text reads less of the image than the JSON (no crystal
            // ranges); it reads, plans and refuses alike all the same.
            Arguments.erase(Arguments.begin() + 3);
            BinaryRun AsText = Tool(Dir, Arguments);
            EXPECT_EQ(AsText.status, Patch.status) << AsText.errors;
            EXPECT_EQ(AsText.errors, Patch.errors);
            EXPECT_EQ(ImageNow(Dir, Image), ImageBefore(Image));
            if (!Refused.empty()) {
                EXPECT_EQ(Patch.status, 2);
                EXPECT_EQ(Patch.errors, "quarzset: " + Refused + Usage);
                EXPECT_EQ(Patch.output, "");
                EXPECT_EQ(Page.count("refusal"), 0u) << "the page planned a patch of fields not read";
                continue;
            }
            if (IsNotRead) {
                EXPECT_EQ(Patch.status, 2);
                EXPECT_EQ(Patch.errors, "quarzset: --block: '" + Input.values[0] + "' is not 72 hexadecimal digits" + Usage);
                continue;
            }
            if (Image.size > ImageSizeLimit) {
                // Refused for the image, unless the request refuses itself first.
                if (Patch.status == 1) {
                    EXPECT_NE(Patch.errors.find("; nothing written"), std::string::npos) << Patch.errors;
                    EXPECT_NE(Page["refusal"], "\"image_too_large\"");
                    continue;
                }
                EXPECT_EQ(Patch.status, 2);
                EXPECT_EQ(Patch.errors, TooLarge);
                if (Input.kind != "block") {
                    EXPECT_EQ(Page["refusal"], "\"image_too_large\"");
                }
                continue;
            }
            ASSERT_TRUE(Patch.status == 0 || Patch.status == 1) << Patch.errors;
            if (Patch.status == 0)
                EXPECT_EQ(Patch.errors, "");
            else
                EXPECT_TRUE(Patch.errors.ends_with("; nothing written\n") ||
                            Patch.errors.ends_with("; the image is unchanged\n") ||
                            Patch.errors.find("; nothing written; looks like MHz: ") != std::string::npos)
                    << Patch.errors;
            if (Patch.status == 0) {
                const std::string Block = Members(Patch.output)["new_block"];
                EXPECT_NE(AsText.output.find("New block:    " + Block.substr(1, Block.size() - 2) + "\n"),
                          std::string::npos)
                    << AsText.output;
            }
            if (Input.kind == "block")
                continue;
            if (!Patch.output.empty()) {
                ExpectSameMembers(Patch.output, PageAnswerFor(Image, &Input));
                ExpectForm(Patch.output, Image);
            } else {
                // Refused before the image was read: the request's own
                // refusal, with the usable crystals as the page shows them,
                // and a crystal typed in megahertz said so.
                ASSERT_NE(Page["refusal"], "null");
                const std::string Shown = Members(PageAnswerFor(Image, &Input))["shown"];
                EXPECT_NE(Patch.errors.find("; usable crystals are from about " + Inner(Shown, "usable_min") + " to " +
                                            Inner(Shown, "usable_max") + "; nothing written"),
                          std::string::npos)
                    << Patch.errors;
                const HintRead Hint = HintIn(Page, "crystal");
                EXPECT_EQ(Patch.errors.ends_with("; nothing written; " + HintWords(Hint) + "\n"), Hint.kind == "megahertz")
                    << Patch.errors;
            }
            // The page's edits of an Intel HEX file give the file the
            // commands write with --output.
            if (Image.isHex && Patch.status == 0) {
                const std::string Edits = Members(PageAnswerFor(Image, &Input))["edits"];
                std::string Edited = FileBytes(Image);
                for (size_t At = Edits.find('['); (At = Edits.find('[', At + 1)) != std::string::npos;) {
                    const size_t Offset = std::stoull(Edits.substr(At + 1));
                    const size_t New = Edits.find('"', At) + 1;
                    const std::string Bytes = Edits.substr(New, Edits.find('"', New) - New);
                    const size_t Old = Edits.find('"', New + Bytes.size() + 1) + 1;
                    EXPECT_EQ(Edited.substr(Offset, Bytes.size()), Edits.substr(Old, Bytes.size()));
                    Edited.replace(Offset, Bytes.size(), Bytes);
                }
                std::vector<std::string> Written = {"patch", "fw.bin", "--output", "out.hex"};
                for (const std::string& Each : PatchArguments(Input))
                    Written.push_back(Each);
                ASSERT_EQ(Tool(Dir, Written).status, 0);
                EXPECT_EQ(Edited, Dir.read("out.hex"));
                // None when no byte changes.
                EXPECT_EQ(Edits.find('"') == std::string::npos, Members(Patch.output)["changed_offsets"] == "[]")
                    << Edits;
            }
            if (Input.kind != "crystal")
                continue;
            // The dialogue writes the block the commands plan, for every
            // crystal they accept, into a binary image.
            if (Page["refusal"] != "null" || Image.isHex)
                continue;
            BinaryRun Dialogue = RunBinary(Input.values[0] + "\r\nfw.bin\r\n", Dir.path());
            ASSERT_EQ(Dialogue.status, 0) << Dialogue.output;
            std::string Written = Dir.read("fw.bin").substr(Image.size - 36);
            std::string Hex;
            for (char Each : Written) {
                static const char Digits[] = "0123456789ABCDEF";
                Hex += Digits[static_cast<uint8_t>(Each) >> 4];
                Hex += Digits[static_cast<uint8_t>(Each) & 0xF];
            }
            EXPECT_EQ("\"" + Hex + "\"", Page["new_block"]);
        }
}

} // namespace
