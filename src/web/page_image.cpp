// The image as the script hands it over (its size and last bytes), the start
// of the arithmetic unit, the answer buffer, and inspect.
#include "web/web.h"

// Holds the single input record the script fills and the single answer buffer it reads back. An
// answer runs from BeginAnswer through the Json calls to EndAnswer, which returns its byte count;
// the bytes stay at PageResultBytes until the next BeginAnswer starts over them.
PageInputRecord PageInput;

namespace {

uint8_t AnswerBytes[PageResultCapacity];

} // namespace

TextSink PageAnswer{AnswerBytes, sizeof AnswerBytes, 0, nullptr, 0, 0, false};

JsonObject BeginAnswer()
{
    PageAnswer.length = 0;
    PageAnswer.isOverflowed = false;
    return JsonObject{&PageAnswer, false, false};
}

uint32_t EndAnswer(JsonObject& Object)
{
    JsonEnd(Object);
    // A cut-off answer would not parse, so a short whole object replaces it from the buffer's
    // start.
    if (PageAnswer.isOverflowed) {
        PageAnswer.length = 0;
        PageAnswer.isOverflowed = false;
        Put(PageAnswer, "{\"overflow\": true}\n");
    }
    return PageAnswer.length;
}

void PageStart() { StartArithmetic(); }

uint8_t* PageTail() { return PageInput.tail; }

uint8_t* PageText(uint32_t Index) { return PageInput.texts[Index < PageTextCount ? Index : 0]; }

uint32_t PageTextCapacityBytes() { return PageTextCapacity; }

const uint8_t* PageResultBytes() { return AnswerBytes; }

uint32_t PageLimit(uint32_t Index)
{
    static constexpr uint32_t Limits[] = {ReadingLimit,        SetHzLowest,     SetHzHighest,
                                          CalibrationLimitPpm, ImageSizeLimit,  ResolutionPowerLimit,
                                          TimebaseLimitPpm};
    // Callers select by position, so the order must stay: 6 gives TimebaseLimitPpm, 7 gives 0.
    return Index < sizeof Limits / sizeof Limits[0] ? Limits[Index] : 0;
}

void ReportPageImage(double Size, uint32_t TailCount, ImageReport& Image)
{
    // PageHexTail is a marker, not a byte count; a refused HEX scan falls through to the tail
    // bytes.
    if (TailCount == PageHexTail && ReportPageHex(Image))
        return;
    // A file's size in the browser is a whole number below 2^53.
    uint64_t Bytes = Size > 0 ? static_cast<uint64_t>(Size) : 0;
    // A negative or NaN Size has become 0 by here.
    ReportImage(Bytes, PageInput.tail, TailCount < TuningBlockSize ? TailCount : TuningBlockSize, Image);
}

uint32_t PageInspect(double Size, uint32_t TailCount)
{
    ImageReport Image;
    ReportPageImage(Size, TailCount, Image);
    JsonObject Object = BeginAnswer();
    JsonImageMembers(Object, Image);
    JsonImageForm(Object, Image);
    // With no plan, PutShown ends after the image's own members.
    PutShown(Object, Image, nullptr);
    return EndAnswer(Object);
}
