// The commands in the language the locale names, as the built binary says
// them: the language chosen as gettext chooses one (LC_ALL, LC_MESSAGES,
// LANG, then LANGUAGE where the locale is not "C"), --help, the text and a
// table of refusals and hints in Polish under a Polish locale, in English
// under "C" or an English one; the JSON and the dialogue the same bytes in
// every locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_table.h"
#include "support/binary_harness.h"

namespace {

const std::string Head = "twenty bytes of code";
// Made for 50 MHz.
const std::string Block50M("\x00\xFF\x33\x33\x33\x33\x05\x1E\xB8\x52\x00\x83\x12\x6F\x00\x0D\x1B\x71"
                           "\x00\x01\x4F\x8B\x00\x00\x21\x8E\x00\x00\x03\x5B\x00\x00\x00\x56\xFF\x00",
                           36);
const std::string Image = Head + Block50M;

const std::vector<std::string> Polish = {"LANG=pl_PL.UTF-8"};
const std::vector<std::string> English = {"LANG=C"};

BinaryRun Command(const TempDir& Dir, std::vector<std::string> Arguments, std::vector<std::string> Environment)
{
    BinaryOptions Options;
    Options.workDir = Dir.path();
    Options.arguments = std::move(Arguments);
    // Never empty: the environment is exactly the one given.
    Environment.push_back("PATH=/usr/bin:/bin");
    Options.environment = std::move(Environment);
    return RunBinary(Options);
}

// The columns a line takes: its characters (UTF-8), not its bytes.
size_t Columns(const std::string& Line)
{
    size_t Count = 0;
    for (char Byte : Line)
        Count += (static_cast<unsigned char>(Byte) & 0xC0) != 0x80 ? 1 : 0;
    return Count;
}

// ---- The language chosen ---------------------------------------------------------------

const std::string EnglishRefusal = "quarzset: patch: missing --crystal HZ, --at SET --measured HZ or --block HEX\n"
                                   "Try 'quarzset --help'.\n";
const std::string PolishRefusal = "quarzset: patch: brak --crystal HZ, --at SET --measured HZ lub --block HEX\n"
                                  "Spróbuj 'quarzset --help'.\n";

TEST(Language, IsChosenAsGettextChoosesIt)
{
    const struct {
        const char* name;
        std::vector<std::string> environment;
        bool isPolish;
    } Cases[] = {
        // LANG alone, with any encoding or modifier.
        {"no locale", {}, false},
        {"a Polish LANG", {"LANG=pl_PL.UTF-8"}, true},
        {"Polish without a country", {"LANG=pl"}, true},
        {"Polish in ISO 8859-2", {"LANG=pl_PL.ISO-8859-2"}, true},
        {"Polish with a modifier", {"LANG=pl_PL@euro"}, true},
        {"an English LANG", {"LANG=en_US.UTF-8"}, false},
        {"a language without a catalog", {"LANG=de_DE.UTF-8"}, false},
        // LC_ALL over LC_MESSAGES over LANG; an empty one is not set.
        {"LC_ALL=C over a Polish LANG", {"LC_ALL=C", "LANG=pl_PL.UTF-8"}, false},
        {"LC_ALL=C.UTF-8 over a Polish LANG", {"LC_ALL=C.UTF-8", "LANG=pl_PL.UTF-8"}, false},
        {"LC_ALL=POSIX over a Polish LANG", {"LC_ALL=POSIX", "LANG=pl"}, false},
        {"LC_ALL over LC_MESSAGES", {"LC_ALL=en_US.UTF-8", "LC_MESSAGES=pl_PL.UTF-8"}, false},
        {"LC_MESSAGES over LANG", {"LC_MESSAGES=pl_PL.UTF-8", "LANG=en_US.UTF-8"}, true},
        {"an empty LC_ALL", {"LC_ALL=", "LANG=pl_PL.UTF-8"}, true},
        // LANGUAGE, only where the locale is not "C".
        {"LANGUAGE with LANG=C", {"LANGUAGE=pl", "LANG=C"}, false},
        {"LANGUAGE without a locale", {"LANGUAGE=pl"}, false},
        {"LANGUAGE with an English LANG", {"LANGUAGE=pl", "LANG=en_US.UTF-8"}, true},
        {"LANGUAGE's first held entry", {"LANGUAGE=de:pl_PL", "LANG=en_US.UTF-8"}, true},
        {"English first in LANGUAGE", {"LANGUAGE=en:pl", "LANG=pl_PL.UTF-8"}, false},
        {"LANGUAGE of no held language", {"LANGUAGE=de:fr", "LANG=pl_PL.UTF-8"}, false},
        {"an empty LANGUAGE", {"LANGUAGE=", "LANG=pl_PL.UTF-8"}, true},
        {"LANGUAGE under LC_ALL=C", {"LANGUAGE=pl", "LC_ALL=C", "LANG=pl_PL.UTF-8"}, false},
    };
    TempDir Dir;
    Dir.write("fw.bin", Image);
    for (const auto& Case : Cases) {
        BinaryRun Run = Command(Dir, {"patch", "fw.bin"}, Case.environment);
        EXPECT_EQ(Run.status, 2) << Case.name;
        EXPECT_EQ(Run.errors, Case.isPolish ? PolishRefusal : EnglishRefusal) << Case.name;
    }
}

// ---- What is said in each language ------------------------------------------------------------

// Every language of the catalog: its help, lines of at most 80 columns.
TEST(Language, EveryLanguagesHelpFitsEightyColumns)
{
    TempDir Dir;
    for (const char* Code : CatalogLanguageCodes) {
        const BinaryRun Help = Command(Dir, {"--help"}, {std::string("LANG=") + Code});
        ASSERT_EQ(Help.status, 0) << Code;
        size_t Start = 0;
        for (size_t End; (End = Help.output.find('\n', Start)) != std::string::npos; Start = End + 1)
            EXPECT_LE(Columns(Help.output.substr(Start, End - Start)), 80u) << Code << ": " << Help.output.substr(Start, End - Start);
    }
}

TEST(Language, HelpInPolishStatesTheLimits)
{
    TempDir Dir;
    const BinaryRun Help = Command(Dir, {"--help"}, Polish);
    const BinaryRun InEnglish = Command(Dir, {"--help"}, English);
    ASSERT_EQ(Help.status, 0);
    EXPECT_EQ(Help.errors, "");
    EXPECT_EQ(Help.output.rfind("Użycie: quarzset                dialog: pyta o kwarc i o plik\n"
                                "        quarzset inspect IMAGE... [--json] [--exact]\n",
                                0),
              0u)
        << Help.output;
    for (const char* Said : {"(liczba\n                          całkowita od 1 do 99999999)", "ponad 1000 ppm od kwarcu pliku",
                             "Opcje polecenia patch (jedna z: --crystal, --at z --measured, --block):"})
        EXPECT_NE(Help.output.find(Said), std::string::npos) << Said;
    // The same options and usage lines as in English.
    for (const char* Option : {"--crystal HZ ", "--at SET --measured HZ ", "--block HEX ", "--dry-run ", "--output FILE ",
                               "--replace ", "--backup ", "--resolution HZ ", "--force ", "--json ", "--exact ", "--help",
                               "--version "}) {
        EXPECT_NE(Help.output.find(Option), std::string::npos) << Option;
        EXPECT_NE(InEnglish.output.find(Option), std::string::npos) << Option;
    }
    EXPECT_EQ(InEnglish.output.rfind("Usage: quarzset                 the dialogue: asks for the crystal and the image\n", 0),
              0u);
}

TEST(Language, InspectsInPolishWithItsColumnsWidened)
{
    TempDir Dir;
    Dir.write("fw.bin", Image);
    const BinaryRun Run = Command(Dir, {"inspect", "fw.bin"}, Polish);
    EXPECT_EQ(Run.status, 0);
    EXPECT_EQ(Run.errors, "");
    EXPECT_EQ(Run.output,
              "Obliczony dla kwarcu 50 MHz (50000000 Hz; blok jest taki sam dla każdego kwarcu od 49999999.983 do "
              "50000000.041 Hz)\n"
              "\n"
              "Plik:            fw.bin\n"
              "Rozmiar:         56 bajtów\n"
              "Położenie bloku: 20\n"
              "Bajty ramki:     00 FF .. FF 00 (ramka bloku)\n"
              "Blok:            00FF33333333051EB8520083126F000D1B7100014F8B0000218E0000035B00000056FF00\n"
              "\n"
              "Krok      Słowo        Szesnastkowo   Kwarc od (Hz)       Kwarc do (Hz)\n"
              "10 MHz    858993459    33333333       49999999.983        50000000.041\n"
              "1 MHz     85899346     051EB852       49999999.662        50000000.244\n"
              "100 kHz   8589935      0083126F       49999994.715        50000000.536\n"
              "10 kHz    858993       000D1B71       49999997.625        50000055.833\n"
              "1 kHz     85899        00014F8B       49999910.314        50000492.395\n"
              "100 Hz    8590         0000218E       49996709.109        50002529.786\n"
              "10 Hz     859          0000035B       49970532.821        50028739.616\n"
              "1 Hz      86           00000056       49652801.110        50233535.626\n"
              "\n"
              "Wyjście dla środka tego zakresu, 50000000.012 Hz:\n"
              "Krok      Wyjście (Hz)   Błąd (ppm)\n"
              "10 MHz    10000000.000   poniżej 0.001\n"
              "1 MHz     1000000.001    0.00116\n"
              "100 kHz   100000.005     0.0477\n"
              "10 kHz    9999.995       -0.534\n"
              "1 kHz     999.996        -4.03\n"
              "100 Hz    100.001        7.61\n"
              "10 Hz     10.000         7.61\n"
              "1 Hz      1.001          1172\n");
}

// Each refusal and hint in Polish, with its status, under every locale that
// asks for Polish; in English under one that does not (the same bytes as
// with no locale at all); the image untouched.
TEST(Language, RefusesAndHintsInPolish)
{
    const std::string Try = "\nSpróbuj 'quarzset --help'.\n";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    } Cases[] = {
        // Numbers as people type them.
        {{"patch", "fw.bin", "--crystal", "125 000 000"}, 2,
         "quarzset: --crystal: '125 000 000' nie jest liczbą: wpisz same cyfry, bez odstępów i kropek między nimi "
         "(125000000)" + Try},
        {{"patch", "fw.bin", "--crystal", "125.000.000"}, 2,
         "quarzset: --crystal: '125.000.000' nie jest liczbą: wpisz same cyfry, bez odstępów i kropek między nimi "
         "(125000000)" + Try},
        {{"patch", "fw.bin", "--crystal", "1,25E8"}, 2,
         "quarzset: --crystal: '1,25E8' nie jest liczbą: część ułamkową oddziel kropką, nie przecinkiem (1.25E8)" + Try},
        {{"patch", "fw.bin", "--crystal", "125 MHz"}, 2,
         "quarzset: --crystal: '125 MHz' nie jest liczbą: podaj same herce, bez jednostki (125000000 lub 125e6)" + Try},
        {{"patch", "fw.bin", "--crystal", "125", "MHz"}, 2,
         "quarzset: --crystal: 125 odczytano jako herce; napisz 125000000 lub 125e6" + Try},
        {{"patch", "fw.bin", "--crystal", "125.000001"}, 1,
         "quarzset: kwarc 125.000001 Hz nie daje poprawnego bloku (słowo nie mieści się w 32 bitach, kod 207); "
         "użyteczne kwarce mają od około 20 MHz do 8.59 GHz; nic nie zapisano; wygląda na MHz: 125000001 Hz?\n"},
        {{"patch", "fw.bin", "--crystal", "-1"}, 1,
         "quarzset: częstotliwość kwarcu -1 Hz nie jest dodatnia; użyteczne kwarce mają od około 20 MHz do 8.59 GHz; "
         "nic nie zapisano\n"},
        {{"patch", "fw.bin", "--crystal", "0", "--exact"}, 1,
         "quarzset: częstotliwość kwarcu 0 Hz nie jest dodatnia; użyteczne kwarce mają od 20000000.0046566128767 do "
         "8589934591.99999999907 Hz; nic nie zapisano\n"},
        {{"patch", "fw.bin", "--crystal", "12abc"}, 2,
         "quarzset: --crystal: '12abc' nie jest liczbą (cyfry, opcjonalnie kropka i wykładnik)" + Try},
        // The readings.
        {{"patch", "fw.bin", "--at", "1.5", "--measured", "1"}, 2,
         "quarzset: --at: '1.5' nie jest całkowitą liczbą herców od 1 do 99999999" + Try},
        {{"patch", "fw.bin", "--at", "1", "--at", "2", "--measured", "1"}, 2,
         "quarzset: patch: --at i --measured występują w parach, po jednym dla każdego pomiaru" + Try},
        {{"patch", "fw.bin", "--at", "1000000", "--measured", "10000025"}, 1,
         "quarzset: z pomiaru wynika kwarc 500001249.534 Hz, 9000025 ppm od kwarcu pliku 50000000.012 Hz (ponad "
         "1000 ppm: pomyłka w pomiarze?); podaj --force, by mimo to zmienić; plik nie został zmieniony\n"},
        // The command line.
        {{"patch", "fw.bin", "--crystal"}, 2, "quarzset: --crystal: brak wartości" + Try},
        {{"patch", "fw.bin", "other.bin", "--crystal", "1e8"}, 2, "quarzset: patch: zbędny argument 'other.bin'" + Try},
        {{"inspect", "fw.bin", "--crystal", "1e8"}, 2, "quarzset: inspect: --crystal jest opcją polecenia patch" + Try},
        {{"--frob"}, 2, "quarzset: nieznana opcja '--frob'" + Try},
        {{"patch", "fw.bin", "--crystal", "1e8", "--block", "00"}, 2,
         "quarzset: patch: --crystal, --at/--measured i --block wykluczają się wzajemnie" + Try},
        // The image and the files beside it.
        {{"inspect", "nosuch.bin"}, 2, "quarzset: nie można otworzyć 'nosuch.bin' (nie ma takiego pliku, kod 2)\n"},
        {{"patch", "fw.bin", "--crystal", "1e8", "--output", "fw.bin"}, 2,
         "quarzset: --output: 'fw.bin' to sam plik obrazu; podaj nazwę innego pliku; plik nie został zmieniony" + Try},
        {{"patch", "fw.bin", "--crystal", "1e8", "--output", "taken.bin"}, 2,
         "quarzset: --output: 'taken.bin' istnieje; podaj --replace, by go zastąpić; plik nie został zmieniony\n"},
    };
    const std::vector<std::vector<std::string>> AsksForPolish = {
        Polish, {"LANGUAGE=pl", "LANG=en_US.UTF-8"}, {"LC_MESSAGES=pl_PL.UTF-8", "LANG=en_US.UTF-8"}};
    const std::vector<std::vector<std::string>> AsksForEnglish = {
        {"LC_ALL=C", "LANG=pl_PL.UTF-8"}, {"LANGUAGE=pl", "LANG=C"}, {"LANG=en_US.UTF-8"}};
    auto Run = [&](const std::vector<std::string>& Arguments, const std::vector<std::string>& Locale) {
        TempDir Dir;
        Dir.write("fw.bin", Image);
        Dir.write("taken.bin", "taken");
        BinaryRun Done = Command(Dir, Arguments, Locale);
        EXPECT_EQ(Done.output, "");
        EXPECT_EQ(Dir.read("fw.bin"), Image);
        return Done;
    };
    for (const auto& Case : Cases) {
        for (const auto& Locale : AsksForPolish) {
            const BinaryRun Said = Run(Case.arguments, Locale);
            EXPECT_EQ(Said.status, Case.status) << Case.arguments[2] << " under " << Locale[0];
            EXPECT_EQ(Said.errors, Case.errors) << Locale[0];
        }
        const BinaryRun InEnglish = Run(Case.arguments, {});
        EXPECT_EQ(InEnglish.status, Case.status);
        EXPECT_NE(InEnglish.errors, Case.errors);
        for (const auto& Locale : AsksForEnglish)
            EXPECT_EQ(Run(Case.arguments, Locale).errors, InEnglish.errors) << Locale[0];
    }
}

// ---- What is the same in every language ------------------------------------------------------

TEST(Language, LeavesTheJsonAndTheDialogueAsTheyAre)
{
    const std::vector<std::vector<std::string>> Locales = {
        {}, {"LANG=pl_PL.UTF-8"}, {"LC_ALL=pl_PL.ISO-8859-2"}, {"LANGUAGE=pl", "LANG=en_US.UTF-8"}};
    const std::vector<std::vector<std::string>> Runs = {
        {"inspect", "fw.bin", "--json"},
        {"patch", "fw.bin", "--crystal", "125000000", "--dry-run", "--json"},
        {"patch", "fw.bin", "--at", "1000000", "--measured", "1000002.5", "--dry-run", "--json"},
        {"patch", "fw.bin", "--at", "1000000", "--measured", "10000025", "--json"}, // refused
    };
    for (const auto& Arguments : Runs) {
        std::string First;
        for (const auto& Locale : Locales) {
            TempDir Dir;
            Dir.write("fw.bin", Image);
            const BinaryRun Run = Command(Dir, Arguments, Locale);
            ASSERT_FALSE(Run.output.empty()) << Arguments[2];
            if (First.empty())
                First = Run.output;
            EXPECT_EQ(Run.output, First) << Arguments[2] << " under " << (Locale.empty() ? "no locale" : Locale[0]);
        }
    }
    // The dialogue's every byte, the image's too (the shared cases run
    // under a Polish locale as well: shared_cases.polish).
    std::string Dialogue, Patched;
    for (const auto& Locale : Locales) {
        TempDir Dir;
        Dir.write("GENZFR.BIN", Image);
        std::vector<std::string> Environment = Locale;
        Environment.push_back("PATH=/usr/bin:/bin");
        const BinaryRun Run = RunBinary("125000000\r\nGENZFR.BIN\r\n", Dir.path(), Environment);
        EXPECT_EQ(Run.status, 0);
        if (Dialogue.empty()) {
            Dialogue = Run.output;
            Patched = Dir.read("GENZFR.BIN");
        }
        EXPECT_EQ(Run.output, Dialogue);
        EXPECT_EQ(Dir.read("GENZFR.BIN"), Patched);
        EXPECT_NE(Run.output.find("  Plik zostal zmodyfikowany.\r\n"), std::string::npos);
    }
}

} // namespace
