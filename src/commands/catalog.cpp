// The catalog's texts written: an entry's form in the language in use, its
// placeholders filled from the values given.
#include "commands/catalog.h"

namespace {

// The language in use: 0 (English) until ChooseLanguage.
struct TextsLanguage {
    uint32_t index;
};
TextsLanguage InUse = {0};

bool IsNamed(const char* Name, const char* Text, uint32_t Length)
{
    uint32_t At = 0;
    while (At < Length && Name[At] != '\0' && Name[At] == Text[At])
        ++At;
    return At == Length && Name[At] == '\0';
}

// The entry's form Form in the language in use, English where it has none.
const char* FormOf(Text Entry, uint32_t Form)
{
    const char* Found = CatalogForms[InUse.index][Entry.index][Form];
    if (Found == nullptr)
        Found = CatalogForms[0][Entry.index][Form < 2 ? Form : 1];
    return Found != nullptr ? Found : CatalogEntries[Entry.index].id;
}

void PutValue(TextSink& Out, const TextValue& Value)
{
    switch (Value.kind) {
    case TextValueKind::Plain: Put(Out, Value.text); break;
    case TextValueKind::Typed: PutNameText(Out, Value.text); break;
    case TextValueKind::Integer: PutInteger(Out, Value.integer); break;
    case TextValueKind::Exact: PutDecimal(Out, Value.exact); break;
    }
}

void PutFilled(TextSink& Out, const char* Form, std::initializer_list<TextValue> Values, const TextValue* Count)
{
    const char* Written = Form; // the bytes not yet written
    for (const char* At = Form; *At != '\0'; ++At) {
        if (*At != '{')
            continue;
        uint32_t Length = 0;
        while (At[1 + Length] != '\0' && At[1 + Length] != '}' && At[1 + Length] != '{')
            ++Length;
        if (At[1 + Length] != '}')
            continue;
        const TextValue* Found = Count != nullptr && IsNamed(Count->name, At + 1, Length) ? Count : nullptr;
        for (const TextValue& Each : Values)
            if (Found == nullptr && IsNamed(Each.name, At + 1, Length))
                Found = &Each;
        if (Found == nullptr)
            continue;
        PutBytes(Out, reinterpret_cast<const uint8_t*>(Written), static_cast<uint32_t>(At - Written));
        PutValue(Out, *Found);
        At += Length + 1;
        Written = At + 1;
    }
    Put(Out, Written);
}

} // namespace

uint32_t TextLanguage() { return InUse.index; }

void UseTextLanguage(uint32_t Language) { InUse.index = Language < CatalogLanguageCount ? Language : 0; }

const char* Said(Text Entry) { return FormOf(Entry, 0); }

const char* SaidForEnglish(const char* English)
{
    for (uint32_t At = 0; At < CatalogEntryCount; ++At) {
        const CatalogEntry& Each = CatalogEntries[At];
        if (Each.context != nullptr || Each.plural != nullptr)
            continue;
        uint32_t Same = 0;
        while (English[Same] != '\0' && English[Same] == Each.id[Same])
            ++Same;
        if (English[Same] == Each.id[Same])
            return FormOf(Text{static_cast<uint16_t>(At)}, 0);
    }
    return English;
}

void Say(TextSink& Out, Text Entry, std::initializer_list<TextValue> Values)
{
    PutFilled(Out, FormOf(Entry, 0), Values, nullptr);
}

void SayCount(TextSink& Out, Text Entry, int64_t Count, std::initializer_list<TextValue> Values)
{
    const unsigned long Times = Count < 0 ? static_cast<unsigned long>(-Count) : static_cast<unsigned long>(Count);
    uint32_t Form = CatalogPluralForm(InUse.index, Times);
    if (Form >= CatalogFormCount)
        Form = 0;
    const TextValue CountValue = Integer("n", Count);
    PutFilled(Out, FormOf(Entry, Form), Values, &CountValue);
}

uint32_t TextColumns(const char* Text)
{
    uint32_t Columns = 0;
    for (const char* At = Text; *At != '\0'; ++At)
        Columns += (static_cast<uint8_t>(*At) & 0xC0) != 0x80 ? 1 : 0;
    return Columns;
}

TextSink& StartComposing(ComposedText& Composed)
{
    Composed.sink = TextSink{Composed.bytes, ComposedCapacity - 1, 0, nullptr, 0, 0, false};
    return Composed.sink;
}

const char* FinishComposing(ComposedText& Composed)
{
    Composed.bytes[Composed.sink.length] = '\0';
    return reinterpret_cast<const char*>(Composed.bytes);
}
