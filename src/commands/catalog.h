// The commands' texts: every one an entry of the message catalog, kept as
// gettext files (po/quarzset.pot, the template of the English texts, and one
// translation of it for each language, po/pl.po ...), compiled into the
// program as a table (cmake/catalog/GenerateCatalog.cmake). The code names
// an entry by its English text, T("..."), TC("context", "...") where one
// English text has two meanings, TN("one", "several") where a number is
// counted; the entry is found while the code is compiled, and a text the
// catalog does not hold does not compile. A text's placeholders are named,
// "{crystal}", and filled when it is written, in the language chosen
// (ChooseLanguage): a translation puts them where its language needs them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "catalog/catalog_table.h"
#include "core/text_sink.h"
#include "runtime/arithmetic.h"

// An entry of the catalog.
struct Text {
    uint16_t index;
};
// No entry: a row of a table without a text of its own.
inline constexpr Text NoText{0xFFFF};
inline constexpr bool operator==(Text A, Text B) { return A.index == B.index; }

// ---- Naming an entry (at compile time) ---------------------------------------------

consteval bool IsSameCatalogText(const char* A, const char* B)
{
    if (A == nullptr || B == nullptr)
        return A == B;
    while (*A != '\0' && *A == *B)
        ++A, ++B;
    return *A == *B;
}
// Never defined: reached only in a constant evaluation, where the call ends
// the compilation with its name in the message.
void TextIsNotInTheCatalog();
consteval Text CatalogText(const char* Context, const char* Id, const char* Plural)
{
    for (uint32_t At = 0; At < CatalogEntryCount; ++At) {
        const CatalogEntry& Each = CatalogEntries[At];
        if (IsSameCatalogText(Each.context, Context) && IsSameCatalogText(Each.id, Id) &&
            IsSameCatalogText(Each.plural, Plural))
            return Text{static_cast<uint16_t>(At)};
    }
    TextIsNotInTheCatalog();
    return NoText;
}
consteval Text T(const char* Id) { return CatalogText(nullptr, Id, nullptr); }
consteval Text TC(const char* Context, const char* Id) { return CatalogText(Context, Id, nullptr); }
consteval Text TN(const char* One, const char* Several) { return CatalogText(nullptr, One, Several); }

// ---- The language -------------------------------------------------------------------

// Chooses the language of every text from here on, as gettext does: the
// locale of messages is LC_ALL, else LC_MESSAGES, else LANG (the first set
// and not empty), else the language the system keeps for the user
// (Os.userLanguage: Windows' UI language), else "C". A locale "C" or
// "POSIX" (with any encoding, "C.UTF-8") is English. Any other is first
// looked up in LANGUAGE, languages separated by colons in order of
// preference, when that is set and not empty: its first entry whose
// language the catalog holds decides (English, the template's, counts as
// held), and none of them: English. Else the locale's own language: its
// name up to "_", "-", "." or "@" ("pl_PL.UTF-8", "pl-PL", "pl@euro" are
// Polish) when the catalog holds it, else English. Reads the environment in
// one pass (Os.environmentValues); cannot fail.
void ChooseLanguage();
// The language in use: 0 English, then the catalogs' (CatalogLanguageCodes).
uint32_t TextLanguage();
void UseTextLanguage(uint32_t Language);
// The language a locale name or a LANGUAGE entry names, when the catalog
// holds it: its index; else -1 ("C", "POSIX" and "" name none).
int32_t LanguageOfLocale(const char* Name, uint32_t Length);

// ---- Writing an entry ------------------------------------------------------------------

// A placeholder's value: our own text (Plain), a text as a person or the
// system gave it, a name written as PutNameText writes one (AsTyped), an
// integer, or a value to 21 significant digits (Exact, PutDecimal).
enum class TextValueKind : uint8_t { Plain, Typed, Integer, Exact };
struct TextValue {
    const char* name; // the placeholder's name, without its braces
    TextValueKind kind;
    const char* text;
    int64_t integer;
    ExtendedReal exact;
};
inline TextValue Plain(const char* Name, const char* Value) { return {Name, TextValueKind::Plain, Value, 0, {}}; }
inline TextValue AsTyped(const char* Name, const char* Value) { return {Name, TextValueKind::Typed, Value, 0, {}}; }
template <typename Number> TextValue Integer(const char* Name, Number Value)
{
    return {Name, TextValueKind::Integer, nullptr, static_cast<int64_t>(Value), {}};
}
inline TextValue Exact(const char* Name, ExtendedReal Value) { return {Name, TextValueKind::Exact, nullptr, 0, Value}; }

// The entry's text in the language in use (its first form), its
// placeholders as they are.
const char* Said(Text Entry);
// The translation of an English text that names no entry in the code but
// is one (a host's reason, marked HostText where it is written): the
// language in use's text of the entry whose English text it is, or English
// itself where there is none. A search of the catalog.
const char* SaidForEnglish(const char* English);
// Writes the entry to Out in the language in use, each "{name}" replaced by
// the value of that name in Values (a name without one is written as it
// stands).
void Say(TextSink& Out, Text Entry, std::initializer_list<TextValue> Values = {});
// The same for an entry that counts: the form for Count by the language's
// plural rule, Count itself the value of "{n}".
void SayCount(TextSink& Out, Text Entry, int64_t Count, std::initializer_list<TextValue> Values = {});
// How many columns Text takes: its characters (UTF-8), not its bytes.
uint32_t TextColumns(const char* Text);

// A text put together before it is said, to be the value of a placeholder
// (a list of names, a label): up to ComposedCapacity - 1 bytes, the rest
// dropped. Start gives the sink to write it with; Finish ends it with a byte
// 0 and gives the text.
inline constexpr uint32_t ComposedCapacity = 512;
struct ComposedText {
    uint8_t bytes[ComposedCapacity];
    TextSink sink;
};
TextSink& StartComposing(ComposedText& Composed);
const char* FinishComposing(ComposedText& Composed);
