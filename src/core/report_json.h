// The one JSON vocabulary of the records, written by the commands (--json)
// and the page alike: an object with one member a line, the words of a block
// one object a line. Every number is a JSON number: integers as they are,
// extended values as their 21-digit correctly rounded decimal with the exact
// 10-byte pattern beside them under the key with "_x80" appended; a value
// that is not finite, and one that does not apply, is null. docs/json.md
// describes every member.
#pragma once

#include "core/report.h"
#include "core/text_sink.h"

// An object being written: keys on lines of their own, indented by two, or
// with isOnOneLine the whole object on one line (one object a line).
struct JsonObject {
    TextSink* out;
    bool hasMember;
    bool isOnOneLine;
};
// Starts a member: the separator, the key (a name of the vocabulary: plain
// ASCII, nothing to escape) and ": ".
void JsonKey(JsonObject& Object, const char* Key);
void JsonNull(JsonObject& Object, const char* Key);
void JsonBoolean(JsonObject& Object, const char* Key, bool Value);
void JsonInteger(JsonObject& Object, const char* Key, int64_t Value);
// A text of the tool's own (a word of the vocabulary, a readable figure:
// nothing to escape) in quotes; null for nullptr.
void JsonText(JsonObject& Object, const char* Key, const char* Value);
// A name as the user gave it, as a JSON string (PutJsonString); null for nullptr.
void JsonName(JsonObject& Object, const char* Key, const char* Value);
// The 21-digit decimal, null unless IsKnown and Value is finite.
void JsonDecimal(JsonObject& Object, const char* Key, bool IsKnown, const ExtendedReal& Value);
// Key and Key_x80, both null unless IsKnown and Value is finite.
void JsonExtended(JsonObject& Object, const char* Key, bool IsKnown, const ExtendedReal& Value);
// Bytes 1 to 36 as 72 upper-case hexadecimal digits, or null.
void JsonBlock(JsonObject& Object, const char* Key, bool IsKnown, const TuningBlock& Block);
// Closes the object and its line.
void JsonEnd(JsonObject& Object);
// Closes an object written inside another, on one line with it.
void JsonClose(JsonObject& Object);

// An array under Key: "[", the items (Each(At) writes item At), "]", or null
// unless IsKnown. In an object of lines, the items of an array of lines
// (IsOfLines) stand each on a line of its own; else they follow ", ".
void JsonArrayOf(JsonObject& Object, const char* Key, bool IsKnown, uint32_t Count, bool IsOfLines,
                 void (*Each)(const void* Writer, uint32_t At), const void* Writer);
template <typename Writer>
void JsonArray(JsonObject& Object, const char* Key, bool IsKnown, uint32_t Count, bool IsOfLines, const Writer& Each)
{
    JsonArrayOf(Object, Key, IsKnown, Count, IsOfLines,
                [](const void* Items, uint32_t At) { (*static_cast<const Writer*>(Items))(At); }, &Each);
}

// An object inside another, on one line: Members(Item) writes its members.
template <typename Writer>
void JsonItem(TextSink& Out, Writer Members)
{
    JsonObject Item{&Out, false, true};
    Members(Item);
    JsonClose(Item);
}

// How the file keeps the image, before what it holds: the member intel_hex
// (file_size, address_low, address_high, block_address) for Intel HEX;
// nothing for a binary, whose object stays as it always was. For a face that
// reads files of either form.
void JsonImageForm(JsonObject& Object, const ImageReport& Image);
// What an image holds: size, image_state, offset, frame_bytes, framed,
// block, arithmetic, words, crystal_min/_max, crystal_simplest,
// crystal_usable, agreed_min/_max, output_basis, output_crystal,
// outside_steps_hz.
void JsonImageMembers(JsonObject& Object, const ImageReport& Image);
// A planned patch, after the image's members: source, refusal, failure,
// valid_min/_max, old_block, new_block, new_words, changed_offsets, crystal,
// set_hz, measured_hz, increment, measurements (each with its fit: alone_hz,
// half_width_hz, residual_hz, residual_units), the uncertainty and its
// parts, timebase_ppm, readings_agree, disagreeing_reading,
// reference_crystal, deviation_ppm.
void JsonPatchMembers(JsonObject& Object, const ImageReport& Image, const PatchPlan& Plan);

// The words the records are named with in both faces' JSON.
const char* ImageStateName(ImageState State);
const char* PatchSourceName(PatchSource Source);
const char* PatchRefusalName(PatchRefusal Refusal); // nullptr for None
// How a typed field was read: "ok", "empty", "malformed" ...; its hint
// "decimal_comma", "separators", "unit", "megahertz", "kilohertz" or
// "crosswise" (nullptr for None).
const char* FieldStatusName(FieldStatus Status);
const char* FieldHintName(FieldHint Hint);
// The arithmetic mode in force: "coprocessor" or "software".
const char* ArithmeticModeName();
