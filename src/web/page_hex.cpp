// An Intel HEX file in the page: the script feeds the file's bytes, in
// order, through the texts' buffer into one scan held here; its image then
// stands for the file in every later call (ReportPageImage), and a planned
// patch comes with the rewrite's edits of its lines.
#include "web/web.h"

#include "core/intel_hex.h"

namespace {

// About 50 KiB: static, never on the module's 64 KiB stack.
struct PageHexState {
    HexScan scan;
    HexImage image;
    HexRewrite rewrite;
};
PageHexState PageHex;

} // namespace

void PageHexStart() { StartHexScan(PageHex.scan); }

uint32_t PageHexScan(uint32_t Count)
{
    const uint32_t Most = sizeof PageInput.texts;
    ScanHexBytes(PageHex.scan, PageInput.texts[0], Count < Most ? Count : Most);
    return IsHexScanSettled(PageHex.scan) ? 1 : 0;
}

uint32_t PageHexFinish()
{
    FinishHexScan(PageHex.scan, PageHex.image);
    const HexFault& Fault = PageHex.image.fault;
    JsonObject Object = BeginAnswer();
    JsonInteger(Object, "hex_refusal", static_cast<int64_t>(Fault.refusal));
    JsonInteger(Object, "hex_line", static_cast<int64_t>(Fault.line));
    return EndAnswer(Object);
}

bool ReportPageHex(ImageReport& Image)
{
    if (PageHex.image.fault.refusal != HexRefusal::None)
        return false;
    ReportHexImage(PageHex.image, true, Image);
    return true;
}

void PutHexEdits(JsonObject& Object, const PatchPlan& Plan)
{
    HexRewrite& Rewrite = PageHex.rewrite;
    RewriteHexBlock(PageHex.image, Plan.newBlock, Rewrite);
    // Each edit as [offset, "new bytes", "bytes there now"], in file order.
    JsonKey(Object, "edits");
    Put(PageAnswer, "[");
    for (uint8_t At = 0; At < Rewrite.patchCount; ++At) {
        const HexPatch& Patch = Rewrite.patches[At];
        Put(PageAnswer, At == 0 ? "[" : ", [");
        PutInteger(PageAnswer, static_cast<int64_t>(Patch.offset));
        Put(PageAnswer, ", \"");
        PutBytes(PageAnswer, Patch.bytes, Patch.length);
        Put(PageAnswer, "\", \"");
        PutBytes(PageAnswer, Patch.original, Patch.length);
        Put(PageAnswer, "\"]");
    }
    Put(PageAnswer, "]");
}
