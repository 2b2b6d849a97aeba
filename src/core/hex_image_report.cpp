// What an Intel HEX file's image holds: the report of the image its records
// lay out, from the lowest address to the highest, and the form it is kept in.
#include "core/intel_hex.h"
#include "core/report.h"

void ReportHexImage(const HexImage& Hex, bool IsWithCrystals, ImageReport& Report)
{
    const uint64_t Size = uint64_t{Hex.high} - Hex.low + 1;
    if (IsWithCrystals)
        ReportImage(Size, Hex.block.bytes + 1, ImageTailCount(Size), Report);
    else
        ReportImageBlock(Size, Hex.block.bytes + 1, ImageTailCount(Size), Report);
    Report.form = ImageForm{ImageFormat::IntelHex, Hex.size, Hex.low, Hex.high, Hex.blockAddress};
}
