// The commands' properties over arbitrary arguments and image; see the header.
#include "support/command_property.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "support/fuzz_input.h"

#include "support/command_words.h"
#include "support/hex_text.h"

namespace {

// Turns one fuzz input into a run of the commands and judges the outcome. SplitCommandInput builds
// the scripted files, environment and arguments; CheckCommands runs them and compares status,
// image, standard error and standard output with what the arguments permit. It returns at the
// first violation, so later checks lean on earlier ones, such as the single file whose bytes are
// then compared. The helpers work from the argument texts alone, so their answers do not depend on
// the parser being checked.
bool HasFrame(const std::string& Block)
{
    return Block.size() == 36 && Block[0] == '\x00' && Block[1] == '\xFF' && Block[34] == '\xFF' && Block[35] == '\x00';
}

bool IsHexDigit(char Byte) { return std::isxdigit(static_cast<unsigned char>(Byte)) != 0; }

// An Intel HEX image patched: the same length, only hexadecimal digits
// changed (into digits), and its data, read by the tests' own reader, those
// of Before but for the 36 highest addresses, which carry the frame.
bool IsPatchedHex(const std::string& Before, const std::string& After)
{
    if (After.size() != Before.size())
        return false;
    for (size_t At = 0; At < Before.size(); ++At)
        if (After[At] != Before[At] && !(IsHexDigit(Before[At]) && IsHexDigit(After[At])))
            return false;
    std::map<uint64_t, uint8_t> Old, New;
    if (!HexText::ReadHex(Before, Old) || !HexText::ReadHex(After, New) || New.size() != Old.size() ||
        Old.size() < 36)
        return false;
    std::string Block;
    size_t Place = 0;
    for (auto Was = Old.begin(), Is = New.begin(); Is != New.end(); ++Was, ++Is, ++Place) {
        if (Is->first != Was->first || (Place + 36 < New.size() && Is->second != Was->second))
            return false;
        if (Place + 36 >= New.size())
            Block += static_cast<char>(Is->second);
    }
    return HasFrame(Block);
}

// Whether the help was asked for: "--help" or "-h" where an option stands.
// The value options' names are those the help lists.
bool AsksForHelp(const std::vector<std::string>& Arguments)
{
    for (size_t At = 0; At < Arguments.size(); ++At) {
        const std::string& Each = Arguments[At];
        if (Each == "--")
            return false;
        if (Each == "--help" || Each == "-h")
            return true;
        if (Each == "--crystal" || Each == "--at" || Each == "--measured" || Each == "--block" ||
            Each == "--resolution" || Each == "--timebase" || Each == "--output")
            ++At; // its value, whatever it looks like
    }
    return false;
}

// Matches a whole argument at any position, even an option's value or one after "--". That makes
// it looser than CommandWord: finding "patch" permits a change to the image but does not show that
// patch was the command.
bool Names(const std::vector<std::string>& Arguments, const std::string& Word)
{
    return std::find(Arguments.begin(), Arguments.end(), Word) != Arguments.end();
}

// The command word as the parser finds it: the first argument that is no
// option and no option's value (after "--", the next argument).
std::string CommandWord(const std::vector<std::string>& Arguments)
{
    const char* const ValueOptions[] = {"--crystal", "--at", "--measured", "--block", "--resolution", "--timebase", "--output"};
    for (size_t At = 0; At < Arguments.size(); ++At) {
        const std::string& Each = Arguments[At];
        if (Each == "--")
            return At + 1 < Arguments.size() ? Arguments[At + 1] : "";
        if (Each.size() < 2 || Each[0] != '-')
            return Each;
        for (const char* Option : ValueOptions)
            if (Each == Option)
                ++At; // its value follows
    }
    return "";
}

} // namespace

CommandCase SplitCommandInput(const uint8_t* Data, size_t Size)
{
    CommandCase Case;
    uint8_t Options = 0;
    size_t At = SplitOptionsAndImage(Data, Size, Options, Case.image);
    std::string Argument;
    for (; At < Size; ++At) {
        // A zero byte closes an argument even when nothing was collected, so the bytes a, 0, 0, b
        // give "a", "" and "b".
        if (Data[At] == 0) {
            Case.arguments.push_back(Argument);
            Argument.clear();
        } else {
            Argument.push_back(static_cast<char>(Data[At]));
        }
    }
    // Text without a closing zero is the last argument. When no argument bytes follow the image,
    // one empty argument is added, so the list is never empty.
    if (!Argument.empty() || Case.arguments.empty())
        Case.arguments.push_back(Argument);
    if ((Options & 2) != 0)
        Case.setup.environment.push_back("87=N");
    // CheckCommands reads the run's standard error, so it has to be kept.
    Case.setup.keepErrors = true;
    ScriptedFile Image{"fw.bin", Case.image, (Options & 1) != 0};
    Image.directory = (Options & 4) != 0;
    Case.setup.files.push_back(Image);
    return Case;
}

std::string JoinCommandInput(uint8_t Options, const std::string& ImageBytes, const std::vector<std::string>& Arguments)
{
    std::string Joined = JoinOptionsAndImage(Options, ImageBytes);
    // The zero goes between arguments and not after the last, which the input's end closes. An
    // argument must not contain a zero byte itself, or it would come back as two.
    for (size_t At = 0; At < Arguments.size(); ++At)
        Joined += (At == 0 ? "" : std::string(1, '\0')) + Arguments[At];
    return Joined;
}

std::string CheckCommands(const CommandCase& Case)
{
    const Outcome Done = RunScripted(Case.setup, [&Case] { RunCommandWords(Case.arguments); });

    if (Done.signal != 0)
        return "the run was killed by signal " + std::to_string(Done.signal);
    if (Done.status < 0)
        return "the run did not end through Os.exit";
    if (Done.status > 2)
        return "status " + std::to_string(Done.status) + " is not 0, 1 or 2";
    // The image, and the copies a patch made beside it (a removed file keeps
    // its place without a name).
    const ScriptedFile* Image = nullptr;
    for (const ScriptedFile& Each : Done.files)
        if (Each.name == "fw.bin")
            Image = &Each;
    if (Image == nullptr)
        return "the image is missing afterwards";

    const std::string& Before = Case.image;
    const std::string& After = Image->bytes;
    for (const ScriptedFile& Each : Done.files) {
        if (&Each == Image || Each.name.empty())
            continue;
        if (Each.name.ends_with(".quarzset.tmp"))
            return "a temporary file left behind: " + Each.name;
        // A backup is the image as it was; a copy the image with a new block.
        const bool IsWholeImage = Each.bytes == Before;
        const bool IsPatchedCopy = (Each.bytes.size() == Before.size() && Before.size() >= 36 &&
                                    Each.bytes.compare(0, Before.size() - 36, Before, 0, Before.size() - 36) == 0 &&
                                    HasFrame(Each.bytes.substr(Before.size() - 36))) ||
                                   IsPatchedHex(Before, Each.bytes);
        if (!IsWholeImage && !IsPatchedCopy)
            return "a file made beside the image is neither its backup nor a patched copy: " + Each.name;
    }
    if (After != Before) {
        if (Done.status != 0)
            return "the image changed in a run that ended with status " + std::to_string(Done.status);
        if (!Names(Case.arguments, "patch") || Names(Case.arguments, "--dry-run"))
            return "the image changed in a run that was no patch";
        if (After.size() != Before.size())
            return "the image's length changed";
        // Intel HEX: its block's digits and checksums alone.
        const bool IsHex = IsPatchedHex(Before, After);
        if (!IsHex && (After.size() < 36 || After.compare(0, After.size() - 36, Before, 0, Before.size() - 36) != 0))
            return "bytes before the image's last 36 changed";
        if (!IsHex && !HasFrame(After.substr(After.size() - 36)))
            return "the image's new block has no frame";
    }

    if (Done.status == 0 && !Done.errors.empty())
        return "a message at status 0: " + Done.errors;
    if (Done.status != 0) {
        const std::string Hint = "Try 'quarzset --help'.\n";
        std::string Line = Done.errors;
        if (Line.size() > Hint.size() && Line.compare(Line.size() - Hint.size(), Hint.size(), Hint) == 0)
            Line.resize(Line.size() - Hint.size());
        // One line for each image an inspect could not show (a usage error
        // or a patch: one line), each a message of its own.
        size_t Lines = 0;
        for (size_t At = 0; At < Line.size(); At = Line.find('\n', At) + 1) {
            if (Line.compare(At, 10, "quarzset: ") != 0 || Line.find('\n', At) == std::string::npos)
                return "not a message line at status " + std::to_string(Done.status) + ": " + Done.errors;
            ++Lines;
        }
        const bool IsInspect = CommandWord(Case.arguments) == "inspect";
        if (Lines == 0 || (Lines > 1 && !IsInspect))
            return "not one message line at status " + std::to_string(Done.status) + ": " + Done.errors;
    }

    const bool ShowsHelp = Done.output.rfind("Usage: quarzset", 0) == 0;
    if (ShowsHelp != AsksForHelp(Case.arguments))
        return ShowsHelp ? "the help was shown unasked" : "the help was asked for and not shown";
    if (ShowsHelp && Done.status != 0)
        return "the help ended with status " + std::to_string(Done.status);
    return "";
}
