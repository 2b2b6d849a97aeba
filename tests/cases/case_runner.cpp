// Runs the end-to-end case table against one build of the tool: each case in
// a fresh directory holding only its fixture files, standard input and output
// redirected to files, the command given after "--" (an optional launcher such
// as an emulator or Wine, then the tool). Compares every output byte, the exit
// status and every byte of each fixture afterwards; prints each failure and a
// last line "N passed, M failed". Built for the build machine only.
//
//   case_runner [--skip TAG]... [--only NAME]... [--timeout SECONDS]
//               [--environment-helper PROGRAM] CASES -- COMMAND...
//
// The last word of COMMAND is the tool, the words before it the launcher. A
// case's environment settings are normally given to the launched process;
// with --environment-helper they are handed to PROGRAM (run by the launcher),
// which sets them and runs the tool: "PROGRAM NAME=VALUE... -- TOOL".
//
// The table's format is described at the top of the case file itself.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Environment() walks the array to copy the runner's
// own settings for each launched process.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// In expected output, this stands for a failure location: four and four
// upper-case hexadecimal digits, never 0000:0000. Locations differ per build.
const std::string LocationPattern = "SSSS:OOOO";
// And this for the unit the coprocessor mode computes on, which the commands
// name: the x87 itself, or its exact software model on a host without one.
const std::string UnitPattern = "{x87 unit}";
// MatchesOutput accepts either name wherever the pattern stands, on any host, so a case does not
// check which of the two units did the computing. Neither name begins with the other, so their
// order here does not matter.
const std::string UnitNames[] = {"x87 floating-point unit", "exact software model of the x87 unit"};

// With same set, bytes stays empty and Check takes the wanted content from the fixture of that
// name. ReadCases refuses an expectation whose name is not one of the case's own files.
struct FileExpectation {
    std::string name;
    bool same = false; // the fixture's own bytes
    std::string bytes;
};

// Filled line by line, from its "case" line to the next one. ReadCases returns a table only when
// every case has a status and an output, so Check may dereference status without testing it.
struct Case {
    std::string name;
    // Kept for what is reported after its line has been read: the checks at the end of ReadCases
    // and the FAIL line in main.
    int line = 0;
    std::set<std::string> tags;
    std::vector<std::string> environment;
    // One element for each "arg" line, handed to the tool as it stands with no shell between, so
    // an argument may be empty or contain blanks.
    std::vector<std::string> arguments; // the tool's own, after it
    std::string input;
    std::string errors; // expected standard error; empty unless given
    std::string output;
    // Tells an expected empty output, written as out "", from a case that forgot to say what it
    // expects.
    bool outputGiven = false;
    std::optional<int> status;
    std::optional<int> breakAfterMs; // a break request while the tool waits
    std::vector<std::pair<std::string, std::string>> files; // fixtures, in order
    std::vector<std::string> directories;                    // empty fixture directories
    std::vector<FileExpectation> expectations;
};

struct ParseError {
    int line;
    std::string message;
};

// ---- Reading the table -------------------------------------------------

class LineReader {
public:
    // The reader holds its own copy of the line and a position, so copying a reader gives a cheap
    // way to look ahead; "expect" uses this.
    LineReader(const std::string& Text, int Line) : Rest(Text), LineNumber(Line) {}

    void skipBlanks()
    {
        while (At < Rest.size() && (Rest[At] == ' ' || Rest[At] == '\t'))
            ++At;
    }
    // Moves past blanks before it answers, so blanks at the end of a line never count as another
    // item.
    bool atEnd()
    {
        skipBlanks();
        return At >= Rest.size();
    }
    // Gives an empty text at the end of the line, which callers must test where a word is
    // required. A quote has no meaning inside a word: a"b c" yields a"b first.
    std::string word()
    {
        skipBlanks();
        size_t Start = At;
        while (At < Rest.size() && Rest[At] != ' ' && Rest[At] != '\t')
            ++At;
        return Rest.substr(Start, At - Start);
    }
    // Leaves the quote unread, because quoted() insists on finding it.
    bool nextIsQuote()
    {
        skipBlanks();
        return At < Rest.size() && Rest[At] == '"';
    }
    // A quoted text with the escapes \r \n \t \\ \" and \xHH.
    std::string quoted()
    {
        skipBlanks();
        if (At >= Rest.size() || Rest[At] != '"')
            fail("a quoted text expected");
        ++At;
        std::string Bytes;
        // Ends only at an unescaped quote or through fail(), so a quoted text cannot run on to the
        // next line.
        for (;;) {
            if (At >= Rest.size())
                fail("unterminated quoted text");
            char C = Rest[At++];
            if (C == '"')
                return Bytes;
            if (C != '\\') {
                Bytes.push_back(C);
                continue;
            }
            if (At >= Rest.size())
                fail("escape at the end of the line");
            char E = Rest[At++];
            switch (E) {
            case 'r': Bytes.push_back('\r'); break;
            case 'n': Bytes.push_back('\n'); break;
            case 't': Bytes.push_back('\t'); break;
            case '\\': Bytes.push_back('\\'); break;
            case '"': Bytes.push_back('"'); break;
            // Takes exactly two digits, unlike C, where the escape takes as many as follow: \x41B
            // is the byte 0x41 and then the letter B.
            case 'x': {
                // Catches a line that ends too early. When the closing quote stands in the second
                // digit's place, as in "\x4", the length is enough and hexByte refuses the quote
                // instead.
                if (At + 2 > Rest.size())
                    fail("\\x needs two hexadecimal digits");
                Bytes.push_back(static_cast<char>(hexByte(Rest.substr(At, 2))));
                At += 2;
                break;
            }
            default: fail(std::string("unknown escape \\") + E);
            }
        }
    }
    // Uses up the line as well as returning it.
    std::string rest()
    {
        skipBlanks();
        std::string Text = Rest.substr(At);
        At = Rest.size();
        return Text;
    }
    // Since this never returns, callers need no value or exit path after it. The line number comes
    // from the reader, so messages point into the table.
    [[noreturn]] void fail(const std::string& Message) const { throw ParseError{LineNumber, Message}; }

    // Each digit moves the earlier one up by a factor of 16: 7A gives 7 * 16 + 10 = 122. The
    // length is tested first, so neither 7 nor 7AB passes, while upper and lower case both do.
    int hexByte(const std::string& Digits) const
    {
        int Value = 0;
        if (Digits.size() != 2)
            fail("a byte is two hexadecimal digits: " + Digits);
        for (char D : Digits) {
            int Nibble = D >= '0' && D <= '9' ? D - '0' : D >= 'A' && D <= 'F' ? D - 'A' + 10 : D >= 'a' && D <= 'f' ? D - 'a' + 10 : -1;
            if (Nibble < 0)
                fail("not a hexadecimal byte: " + Digits);
            Value = Value * 16 + Nibble;
        }
        return Value;
    }

private:
    // Holds the whole line and is never shortened; what is still unread begins at At.
    std::string Rest;
    // Never exceeds Rest.size(), which substr still accepts as a start, giving an empty text.
    size_t At = 0;
    int LineNumber;
};

// Texts and byte lists may name a definition with @NAME.
using Definitions = std::map<std::string, std::string>;

// Quoted texts and @references, concatenated, to the end of the line.
std::string Texts(LineReader& Reader, const Definitions& Defined)
{
    // Pieces are joined with nothing between them: with x defined as "-", the line "ab" @x "c"
    // gives ab-c. An empty list gives an empty text.
    std::string Bytes;
    while (!Reader.atEnd()) {
        if (Reader.nextIsQuote())
            Bytes += Reader.quoted();
        else {
            std::string Word = Reader.word();
            if (Word.empty() || Word[0] != '@')
                Reader.fail("a quoted text or @name expected, not " + Word);
            // Only definitions read so far are known, so a definition must stand above its first
            // use.
            auto Found = Defined.find(Word.substr(1));
            if (Found == Defined.end())
                Reader.fail("no definition named " + Word.substr(1));
            Bytes += Found->second;
        }
    }
    return Bytes;
}

// File contents: hexadecimal bytes (7A), repeated bytes (28*5A), quoted
// texts and @references, concatenated, to the end of the line.
std::string Bytes(LineReader& Reader, const Definitions& Defined)
{
    // Inside this body the local text hides the function's own name. The tests below go from quote
    // to @ to number, so a bare word that is no reference has to be hexadecimal.
    std::string Bytes;
    while (!Reader.atEnd()) {
        if (Reader.nextIsQuote()) {
            Bytes += Reader.quoted();
            continue;
        }
        std::string Word = Reader.word();
        // atEnd() was false, so the word has at least one character to look at.
        if (Word[0] == '@') {
            auto Found = Defined.find(Word.substr(1));
            if (Found == Defined.end())
                Reader.fail("no definition named " + Word.substr(1));
            Bytes += Found->second;
            continue;
        }
        // For 28*5A the star is at index 2, strtoul reads 28 and stops there, and the remaining
        // word 5A is appended 28 times. A word without a star is appended once.
        size_t Star = Word.find('*');
        size_t Count = 1;
        if (Star != std::string::npos) {
            char* End = nullptr;
            // The number must end exactly at the star, which refuses 2x*5A. With no digits at all,
            // as in *5A, the end does match the star, but the count is 0 and is refused for that.
            unsigned long Parsed = std::strtoul(Word.c_str(), &End, 10);
            if (End != Word.c_str() + Star || Parsed == 0)
                Reader.fail("a repeat count expected before *: " + Word);
            Count = Parsed;
            Word = Word.substr(Star + 1);
        }
        Bytes.append(Count, static_cast<char>(Reader.hexByte(Word)));
    }
    return Bytes;
}

// Reads in one pass, each key adding to the latest case, then checks the finished cases against
// rules that no single line can show.
std::vector<Case> ReadCases(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw ParseError{0, "cannot read " + Path};
    std::vector<Case> Cases;
    Definitions Defined;
    std::string Line;
    int Number = 0;
    while (std::getline(In, Line)) {
        ++Number;
        // In a table with CRLF line ends the carriage return would otherwise stick to the last
        // word and make, for instance, a status unreadable.
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        LineReader Reader(Line, Number);
        if (Reader.atEnd())
            continue;
        std::string Key = Reader.word();
        // A # starts a comment only as the first thing on a line; further on it is part of the
        // data.
        if (Key[0] == '#')
            continue;
        if (Key == "define") {
            std::string Name = Reader.word();
            if (Name.empty())
                Reader.fail("define needs a name");
            // References inside the value are replaced now. Defining the same name again changes
            // later uses only, not values already built from it. Definitions belong to the whole
            // table, not to a case.
            std::string Value = Bytes(Reader, Defined);
            Defined[Name] = Value;
            continue;
        }
        if (Key == "case") {
            Case Next;
            Next.name = Reader.word();
            Next.line = Number;
            if (Next.name.empty())
                Reader.fail("case needs a name");
            // Names must differ because --only selects by name and the results are listed by name.
            for (const Case& Earlier : Cases)
                if (Earlier.name == Next.name)
                    Reader.fail("a second case named " + Next.name);
            Cases.push_back(Next);
            continue;
        }
        if (Cases.empty())
            Reader.fail(Key + " before the first case");
        // This reference holds for the current line only: a later "case" line may move the
        // vector's elements.
        Case& Current = Cases.back();
        if (Key == "tags") {
            while (!Reader.atEnd())
                Current.tags.insert(Reader.word());
        } else if (Key == "env") {
            // The quoted form is what lets a value contain blanks. Definitions are not looked up
            // here.
            std::string Entry = Reader.nextIsQuote() ? Reader.quoted() : Reader.word();
            if (Entry.find('=') == std::string::npos)
                Reader.fail("env needs NAME=VALUE");
            Current.environment.push_back(Entry);
        } else if (Key == "arg") {
            // Each line makes a new argument, whereas the lines of err, in and out add to one
            // text.
            Current.arguments.push_back(Texts(Reader, Defined));
        } else if (Key == "err") {
            Current.errors += Texts(Reader, Defined);
        } else if (Key == "in") {
            Current.input += Texts(Reader, Defined);
        } else if (Key == "out") {
            // Several lines join without a line break between them, so every expected line end has
            // to be written out, as \r\n or \n.
            Current.output += Texts(Reader, Defined);
            Current.outputGiven = true;
        } else if (Key == "status") {
            std::string Word = Reader.word();
            char* End = nullptr;
            // An empty word also leaves End at the terminating zero and gives 0, hence the
            // separate test for it; the test of End refuses a number with a tail such as 12x. The
            // upper bound is the largest status a process can return through waitpid.
            long Value = std::strtol(Word.c_str(), &End, 10);
            if (Word.empty() || *End != '\0' || Value < 0 || Value > 255)
                Reader.fail("status is 0 to 255");
            Current.status = static_cast<int>(Value);
        } else if (Key == "break") {
            std::string Word = Reader.word();
            char* End = nullptr;
            long Value = std::strtol(Word.c_str(), &End, 10);
            if (Word.empty() || *End != '\0' || Value < 0 || Value > 60000)
                Reader.fail("break needs milliseconds, 0 to 60000");
            Current.breakAfterMs = static_cast<int>(Value);
        } else if (Key == "file") {
            std::string Name = Reader.nextIsQuote() ? Reader.quoted() : Reader.word();
            // Without a slash the file lies directly in the work directory, the one level that
            // Check lists afterwards.
            if (Name.empty() || Name.find('/') != std::string::npos)
                Reader.fail("file needs a plain name");
            Current.files.emplace_back(Name, Bytes(Reader, Defined));
        } else if (Key == "dir") {
            std::string Name = Reader.nextIsQuote() ? Reader.quoted() : Reader.word();
            if (Name.empty() || Name.find('/') != std::string::npos)
                Reader.fail("dir needs a plain name");
            Current.directories.push_back(Name);
        } else if (Key == "expect") {
            FileExpectation Expect;
            Expect.name = Reader.nextIsQuote() ? Reader.quoted() : Reader.word();
            if (Expect.name.empty())
                Reader.fail("expect needs a file name");
            // Looks one word ahead on a copy. If the word is not "same", the real reader still
            // stands before it and Bytes reads from there. The two cannot be confused, since
            // "same" is no hexadecimal byte.
            LineReader Peek = Reader;
            if (Peek.word() == "same") {
                Reader.word();
                Expect.same = true;
            } else {
                // With nothing after the name, the file is expected to be empty.
                Expect.bytes = Bytes(Reader, Defined);
            }
            Current.expectations.push_back(Expect);
        } else {
            Reader.fail("unknown key " + Key);
        }
        // Catches extra words after keys that take a single value, such as a second number after
        // status. Keys that read to the end of the line leave nothing here.
        if (!Reader.atEnd())
            Reader.fail("unexpected text after " + Key + ": " + Reader.rest());
    }
    // These checks wait for the end of the table because a case's lines may come in any order.
    // Together they make fixtures and expectations name the same files, so no fixture's fate goes
    // unchecked.
    for (const Case& Each : Cases) {
        if (!Each.status)
            throw ParseError{Each.line, "case " + Each.name + " has no status"};
        if (!Each.outputGiven)
            throw ParseError{Each.line, "case " + Each.name + " has no out"};
        for (const auto& File : Each.files) {
            const auto& Name = File.first; // a named variable: clang 14 lambdas cannot capture bindings
            bool Expected = std::any_of(Each.expectations.begin(), Each.expectations.end(),
                                        [&](const FileExpectation& E) { return E.name == Name; });
            if (!Expected)
                throw ParseError{Each.line, "case " + Each.name + " says nothing of " + Name + " afterwards"};
        }
        for (const FileExpectation& E : Each.expectations) {
            bool Fixture = std::any_of(Each.files.begin(), Each.files.end(),
                                       [&](const auto& F) { return F.first == E.name; });
            if (!Fixture)
                throw ParseError{Each.line, "case " + Each.name + " expects " + E.name + ", which it does not make"};
        }
    }
    return Cases;
}

// ---- Comparing ---------------------------------------------------------

bool IsUpperHex(char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'); }

// Whether Actual is Expected with every location pattern standing for a
// location. On a mismatch, Offset is the first byte of Actual that differs.
bool MatchesOutput(const std::string& Expected, const std::string& Actual, size_t& Offset)
{
    // The two positions move separately because a pattern and its match can differ in length:
    // "{x87 unit}" takes 10 bytes of Expected, while "x87 floating-point unit" takes 23 of Actual.
    size_t E = 0, A = 0;
    while (E < Expected.size()) {
        // Near the end of Expected, compare sees fewer characters than the pattern has and reports
        // a difference, so no length test is needed.
        if (Expected.compare(E, LocationPattern.size(), LocationPattern) == 0) {
            // The length is tested before any of the nine bytes is read. 01A2:00FF passes, while
            // 01a2:00FF fails on its lower-case letter.
            bool Location = A + 9 <= Actual.size() && Actual[A + 4] == ':';
            for (size_t I = 0; Location && I < 9; ++I)
                if (I != 4 && !IsUpperHex(Actual[A + I]))
                    Location = false;
            if (!Location || Actual.compare(A, 9, "0000:0000") == 0) {
                Offset = A;
                return false;
            }
            E += LocationPattern.size();
            A += 9;
            continue;
        }
        if (Expected.compare(E, UnitPattern.size(), UnitPattern) == 0) {
            // Once one name has matched, A has moved past it; the flag keeps the other name from
            // being tried at the new position.
            bool IsNamed = false;
            for (const std::string& Name : UnitNames)
                if (!IsNamed && Actual.compare(A, Name.size(), Name) == 0) {
                    A += Name.size();
                    IsNamed = true;
                }
            if (!IsNamed) {
                Offset = A;
                return false;
            }
            E += UnitPattern.size();
            continue;
        }
        // When Actual ends early, the reported offset is its length.
        if (A >= Actual.size() || Actual[A] != Expected[E]) {
            Offset = A;
            return false;
        }
        ++E;
        ++A;
    }
    // Expected is used up, so whatever is left of Actual is a mismatch: for "ab" against "abc" the
    // offset is 2.
    Offset = A;
    return A == Actual.size();
}

// Uses escapes that LineReader::quoted() reads back, so an untruncated text from a failure message
// can be copied into the table. Limit counts bytes of the input, not characters of the result.
std::string Escaped(const std::string& Bytes, size_t Limit = 200)
{
    std::string Text;
    for (size_t I = 0; I < Bytes.size() && I < Limit; ++I) {
        // Where plain char is signed, a byte from 0x80 up would be negative and print with more
        // than two digits.
        unsigned char C = static_cast<unsigned char>(Bytes[I]);
        if (C == '\r')
            Text += "\\r";
        else if (C == '\n')
            Text += "\\n";
        else if (C == '\\' || C == '"')
            Text += std::string("\\") + static_cast<char>(C);
        else if (C < 0x20 || C >= 0x7F) {
            char Hex[8];
            std::snprintf(Hex, sizeof Hex, "\\x%02X", C);
            Text += Hex;
        } else
            Text.push_back(static_cast<char>(C));
    }
    if (Bytes.size() > Limit)
        Text += "...";
    return Text;
}

std::string Around(const std::string& Bytes, size_t Offset)
{
    // The comparison keeps the unsigned subtraction from wrapping. Offset 100 shows bytes 60 to
    // 179, and offset 10 starts at 0.
    size_t From = Offset > 40 ? Offset - 40 : 0;
    return "\"" + Escaped(Bytes.substr(From, 120)) + "\"" + (From > 0 ? " (from byte " + std::to_string(From) + ")" : "");
}

// Stops at the end of Bytes, so the list may be shorter than Count, or empty when From lies at the
// end.
std::string HexList(const std::string& Bytes, size_t From, size_t Count)
{
    std::string Text;
    for (size_t I = From; I < Bytes.size() && I < From + Count; ++I) {
        // Just enough for two digits, the blank and the terminating zero.
        char Hex[4];
        std::snprintf(Hex, sizeof Hex, "%02X ", static_cast<unsigned char>(Bytes[I]));
        Text += Hex;
    }
    return Text;
}

// ---- Running -----------------------------------------------------------

std::string ReadAll(const fs::path& Path)
{
    // A file that cannot be opened gives an empty text, the same as an empty file. Check therefore
    // tests whether a fixture is still present before it reads it.
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream All;
    All << In.rdbuf();
    return All.str();
}

void WriteAll(const fs::path& Path, const std::string& Bytes)
{
    // The unnamed stream is closed at the end of the statement, so the content has been written
    // out before the tool is launched.
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// Run reports one kind of ending: not started, timed out, ended by a signal, or a status. Check
// tests them in that order, and status stays -1 for all but the last.
struct Outcome {
    int status = -1;
    int signal = 0;
    bool timedOut = false;
    bool started = true;
};

std::vector<std::string> Environment(const Case& Each)
{
    // The runner's own environment (a launcher such as Wine needs it), without
    // any setting the case decides, then the case's settings.
    std::vector<std::string> Entries;
    for (char** Entry = environ; Entry != nullptr && *Entry != nullptr; ++Entry) {
        std::string Text = *Entry;
        std::string Name = Text.substr(0, Text.find('='));
        // "87" is dropped even when the case does not mention it, so a value in the shell that
        // started the runner cannot change the results. A case that sets it gets it back below.
        bool Decided = Name == "87" || std::any_of(Each.environment.begin(), Each.environment.end(),
                                                   [&](const std::string& E) { return E.substr(0, E.find('=')) == Name; });
        if (!Decided)
            Entries.push_back(Text);
    }
    Entries.insert(Entries.end(), Each.environment.begin(), Each.environment.end());
    return Entries;
}

// The child redirects its three streams and becomes the command; the parent sends the break, if
// there is one, and then polls until the child ends or time runs out. The stream files lie in
// Scratch, beside Work, so they never count as files the tool left behind.
Outcome Run(const std::vector<std::string>& Command, const Case& Each, const fs::path& Work, const fs::path& Scratch,
            int TimeoutSeconds)
{
    // Envp points into these strings, so they must neither be changed nor go away before the
    // launch. Args and Argv below are tied in the same way.
    std::vector<std::string> Entries = Environment(Each);
    std::vector<char*> Envp;
    for (std::string& E : Entries)
        Envp.push_back(E.data());
    // execvpe finds the end of both arrays by a null pointer.
    Envp.push_back(nullptr);
    std::vector<std::string> Args = Command;
    std::vector<char*> Argv;
    for (std::string& A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    std::string In = (Scratch / "stdin").string(), Out = (Scratch / "stdout").string(),
                Err = (Scratch / "stderr").string(), Dir = Work.string();

    // With a break, standard input is a pipe that stays open while the tool
    // waits for more; otherwise a file.
    int InPipe[2] = {-1, -1};
    Outcome Result;
    // Without a break no pipe is made and both ends stay -1, which the code below uses to tell the
    // two cases apart.
    if (Each.breakAfterMs && pipe(InPipe) != 0) {
        Result.started = false;
        return Result;
    }
    pid_t Child = fork();
    if (Child < 0) {
        Result.started = false;
        return Result;
    }
    if (Child == 0) {
        // A process group of its own lets the timeout reach helpers that the launcher has started,
        // not just the launcher.
        setpgid(0, 0);
        int InFd = InPipe[0] >= 0 ? InPipe[0] : open(In.c_str(), O_RDONLY);
        // If the child kept this end, its own copy would hold the pipe open and the tool would
        // never see the end of its input.
        if (InPipe[1] >= 0)
            close(InPipe[1]);
        // The stream files are opened before the change of directory, and the tool then starts in
        // the work directory.
        int OutFd = open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int ErrFd = open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit leaves without flushing the output buffers copied from the runner, which would
        // otherwise be printed twice. Check reports 126 and 127 as a command that could not be
        // run.
        if (InFd < 0 || OutFd < 0 || ErrFd < 0 || chdir(Dir.c_str()) != 0)
            _exit(126);
        dup2(InFd, 0);
        dup2(OutFd, 1);
        dup2(ErrFd, 2);
        close(InFd);
        close(OutFd);
        close(ErrFd);
        // An ignored signal stays ignored across exec. The parent ignores SIGPIPE from its first
        // case with a break onwards, so later children would inherit that. SIGINT is reset so that
        // the break takes effect even if the runner was started with it ignored.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        // A name without a slash is searched for in PATH. The call returns only on failure.
        execvpe(Argv[0], Argv.data(), Envp.data());
        _exit(127);
    }
    if (InPipe[0] >= 0) {
        // With the parent's reading end closed, writing to a tool that has already gone fails with
        // an error, and the ignored SIGPIPE keeps that from ending the runner.
        close(InPipe[0]);
        signal(SIGPIPE, SIG_IGN);
        if (!Each.input.empty() && write(InPipe[1], Each.input.data(), Each.input.size()) < 0) {
            // A tool that has already gone shows in its status.
        }
        // The break goes to the launched process itself (an emulator passes
        // it on), not to helpers a launcher may have started in its group.
        std::this_thread::sleep_for(std::chrono::milliseconds(*Each.breakAfterMs));
        kill(Child, SIGINT);
        // Some hosts notice the break only when the blocked read returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Only now does the tool see the end of its input, since this was the last writing end the
        // runner held.
        close(InPipe[1]);
    }
    // The clock starts after the break, so the time slept above is not taken from the case's
    // limit. A steady clock is not affected by changes to the system time.
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
    int Status = 0;
    for (;;) {
        // WNOHANG returns at once while the child still runs, which lets the loop watch the
        // deadline too. The child is asked before the clock, so one that has just ended is not
        // called late.
        pid_t Done = waitpid(Child, &Status, WNOHANG);
        if (Done == Child)
            break;
        if (Done < 0 && errno != EINTR) {
            Result.started = false;
            return Result;
        }
        if (std::chrono::steady_clock::now() >= Deadline) {
            // The negative number addresses the whole group. The second call still reaches the
            // child if it had not yet made its group, and the blocking wait then collects it so
            // that no zombie remains.
            kill(-Child, SIGKILL);
            kill(Child, SIGKILL);
            waitpid(Child, &Status, 0);
            Result.timedOut = true;
            return Result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(Status))
        Result.status = WEXITSTATUS(Status);
    else if (WIFSIGNALED(Status))
        Result.signal = WTERMSIG(Status);
    return Result;
}

// Runs one case; the failures found, empty when it passed.
std::vector<std::string> Check(const std::vector<std::string>& Command, const Case& Each, int TimeoutSeconds)
{
    // Failures are gathered instead of stopping at the first, so one run shows a wrong status,
    // wrong output and changed files together.
    std::vector<std::string> Failures;
    std::string Template = (fs::temp_directory_path() / "quarzset-case-XXXXXX").string();
    // mkdtemp writes the name it chose over the six X characters, so it needs a writable,
    // zero-terminated copy.
    std::vector<char> Name(Template.begin(), Template.end());
    Name.push_back('\0');
    if (mkdtemp(Name.data()) == nullptr)
        return {"cannot make a temporary directory"};
    fs::path Scratch = Name.data();
    fs::path Work = Scratch / "work";
    fs::create_directory(Work);
    for (const auto& [FileName, Fixture] : Each.files)
        WriteAll(Work / FileName, Fixture);
    for (const std::string& Directory : Each.directories)
        fs::create_directory(Work / Directory);
    // Written for every case, though a case with a break gets its input through the pipe instead.
    WriteAll(Scratch / "stdin", Each.input);

    Outcome Result = Run(Command, Each, Work, Scratch, TimeoutSeconds);
    std::string Output = ReadAll(Scratch / "stdout");
    std::string Errors = ReadAll(Scratch / "stderr");

    // At most one line is reported on how the run ended, but the comparisons below follow in any
    // case. Because 126 and 127 are tested before the expected status, a case cannot pass by
    // expecting them.
    if (!Result.started)
        Failures.push_back("could not be started");
    else if (Result.timedOut)
        Failures.push_back("did not end within " + std::to_string(TimeoutSeconds) + " s");
    else if (Result.signal != 0)
        Failures.push_back("killed by signal " + std::to_string(Result.signal));
    else if (Result.status == 127 || Result.status == 126)
        Failures.push_back("command could not be run (status " + std::to_string(Result.status) + ")");
    else if (Result.status != *Each.status)
        Failures.push_back("status " + std::to_string(Result.status) + ", expected " + std::to_string(*Each.status));

    size_t Offset = 0;
    if (!MatchesOutput(Each.output, Output, Offset)) {
        // Line the expected text up with the actual offset where possible.
        Failures.push_back("standard output differs at byte " + std::to_string(Offset) + " of " +
                           std::to_string(Output.size()) + "\n      got      " + Around(Output, Offset) +
                           "\n      expected " + Around(Each.output, std::min(Offset, Each.output.size())));
    }
    // Compared byte for byte: the location and unit patterns have no meaning in standard error.
    if (Errors != Each.errors)
        Failures.push_back("standard error is \"" + Escaped(Errors) + "\", expected \"" + Escaped(Each.errors) +
                           "\"");

    // The work directory holds exactly the fixtures, with the expected bytes.
    std::set<std::string> Present;
    std::error_code Ignored;
    // Lists one level only, so files made inside a fixture directory are not noticed. A listing
    // error adds no names, and each fixture is then reported as gone.
    for (const fs::directory_entry& Entry : fs::directory_iterator(Work, Ignored))
        Present.insert(Entry.path().filename().string());
    for (const FileExpectation& Expect : Each.expectations) {
        if (!Present.count(Expect.name)) {
            Failures.push_back(Expect.name + " is gone");
            continue;
        }
        std::string Wanted = Expect.bytes;
        if (Expect.same)
            for (const auto& [FileName, Fixture] : Each.files)
                if (FileName == Expect.name)
                    Wanted = Fixture;
        std::string Got = ReadAll(Work / Expect.name);
        if (Got != Wanted) {
            // If one content is the beginning of the other, this stops at the shorter length, and
            // the sizes in the message tell the two apart.
            size_t At = 0;
            while (At < Got.size() && At < Wanted.size() && Got[At] == Wanted[At])
                ++At;
            // Starts up to 8 bytes earlier for context: a difference at byte 20 shows bytes 12 to
            // 35 of both contents.
            size_t From = At > 8 ? At - 8 : 0;
            Failures.push_back(Expect.name + " differs at byte " + std::to_string(At) + " (size " +
                               std::to_string(Got.size()) + ", expected " + std::to_string(Wanted.size()) +
                               ")\n      got      " + HexList(Got, From, 24) + "\n      expected " +
                               HexList(Wanted, From, 24));
        }
    }
    for (const std::string& Entry : Present) {
        bool Fixture = std::any_of(Each.files.begin(), Each.files.end(), [&](const auto& F) { return F.first == Entry; }) ||
                       std::find(Each.directories.begin(), Each.directories.end(), Entry) != Each.directories.end();
        if (!Fixture)
            Failures.push_back("the run left a new file: " + Entry);
    }
    fs::remove_all(Scratch, Ignored);
    return Failures;
}

// The command for one case: the environment helper, when there is one and the
// case has settings, goes between the launcher and the tool.
std::vector<std::string> CaseCommand(const std::vector<std::string>& Command, const std::string& Helper, const Case& Each)
{
    // A case without settings runs the tool directly even when a helper was given.
    if (Helper.empty() || Each.environment.empty())
        return Command;
    // With launcher L, helper H, tool T and the setting A=1, the command L T becomes L H A=1 -- T.
    // Run still puts the settings into the launched process's environment as well.
    std::vector<std::string> Full(Command.begin(), Command.end() - 1);
    Full.push_back(Helper);
    Full.insert(Full.end(), Each.environment.begin(), Each.environment.end());
    Full.push_back("--");
    Full.push_back(Command.back());
    return Full;
}

// The command with the case's own arguments after the tool.
std::vector<std::string> WithArguments(std::vector<std::string> Command, const Case& Each)
{
    // Must come after CaseCommand, which takes the last word for the tool; arguments added earlier
    // would be mistaken for it. The command is a copy, so one case's arguments never reach the
    // next.
    Command.insert(Command.end(), Each.arguments.begin(), Each.arguments.end());
    return Command;
}

// Status 2 sets a wrong command line apart from the 1 of a failed run.
int Usage()
{
    std::fprintf(stderr, "usage: case_runner [--skip TAG]... [--only NAME]... [--timeout SECONDS] "
                         "[--environment-helper PROGRAM] CASES -- COMMAND...\n");
    return 2;
}

} // namespace

int main(int Argc, char** Argv)
{
    std::set<std::string> Skipped, Only;
    int TimeoutSeconds = 30;
    std::string CasesPath, Helper;
    std::vector<std::string> Command;
    for (int I = 1; I < Argc; ++I) {
        std::string Arg = Argv[I];
        if (Arg == "--") {
            // Takes everything that follows as it stands, even words that look like the runner's
            // own options. Without "--" the command stays empty and the usage is shown.
            Command.assign(Argv + I + 1, Argv + Argc);
            break;
        }
        // An option that comes last, with no value after it, falls through to the usage message
        // because it starts with a dash.
        if ((Arg == "--skip" || Arg == "--only" || Arg == "--timeout" || Arg == "--environment-helper") && I + 1 < Argc) {
            std::string Value = Argv[++I];
            if (Arg == "--environment-helper")
                Helper = Value;
            else if (Arg == "--skip")
                Skipped.insert(Value);
            else if (Arg == "--only")
                Only.insert(Value);
            else
                TimeoutSeconds = std::max(1, std::atoi(Value.c_str()));
        } else if (CasesPath.empty() && Arg[0] != '-') {
            // Only one table is taken; a second plain word shows the usage.
            CasesPath = Arg;
        } else {
            return Usage();
        }
    }
    if (CasesPath.empty() || Command.empty())
        return Usage();
    // Cases run in directories of their own: a relative path to a program
    // given on the command line is made absolute.
    for (std::string* Path : {&Helper}) {
        std::error_code Ignored;
        if (!Path->empty() && (*Path)[0] != '/' && fs::exists(*Path, Ignored))
            *Path = fs::absolute(*Path, Ignored).string();
    }
    // Only words with a slash that name something existing are changed. A bare program name is
    // left for the search in PATH, and a launcher's options stay as typed.
    for (std::string& Arg : Command) {
        std::error_code Ignored;
        if (Arg.find('/') != std::string::npos && Arg[0] != '/' && fs::exists(Arg, Ignored))
            Arg = fs::absolute(Arg, Ignored).string();
    }

    std::vector<Case> Cases;
    try {
        // The whole table is read first, so a fault in its last line keeps even the first case
        // from running.
        Cases = ReadCases(CasesPath);
    } catch (const ParseError& Error) {
        std::printf("%s:%d: %s\n", CasesPath.c_str(), Error.line, Error.message.c_str());
        std::printf("0 passed, 1 failed\n");
        return 1;
    }

    int Passed = 0, Failed = 0, SkippedCount = 0;
    for (const Case& Each : Cases) {
        // Without --only every name is wanted. A skipped tag wins even over a case named with
        // --only.
        bool Skip = (!Only.empty() && !Only.count(Each.name)) ||
                    std::any_of(Each.tags.begin(), Each.tags.end(), [&](const std::string& T) { return Skipped.count(T) > 0; });
        if (Skip) {
            ++SkippedCount;
            continue;
        }
        std::vector<std::string> Failures = Check(WithArguments(CaseCommand(Command, Helper, Each), Each), Each, TimeoutSeconds);
        if (Failures.empty()) {
            ++Passed;
            std::printf("ok    %s\n", Each.name.c_str());
        } else {
            ++Failed;
            std::printf("FAIL  %s (%s:%d)\n", Each.name.c_str(), CasesPath.c_str(), Each.line);
            for (const std::string& Failure : Failures)
                std::printf("    - %s\n", Failure.c_str());
        }
        // Shows each result as soon as it is known, even when output goes to a file or pipe, and
        // leaves nothing in the buffer for the next fork to copy.
        std::fflush(stdout);
    }
    if (SkippedCount > 0)
        std::printf("%d passed, %d failed, %d skipped\n", Passed, Failed, SkippedCount);
    else
        std::printf("%d passed, %d failed\n", Passed, Failed);
    // A run in which nothing passed is a failure too, so a misspelt --only name or a --skip that
    // removes every case does not look like success.
    return Failed == 0 && Passed > 0 ? 0 : 1;
}
