/*
 * Maps range style numbers to fill and font colours and records one colour format per header
 * column. The header is streamed, so formats must be set before the row is written. SetRangeColors
 * clamps the range to the header. It then adds one workbook format that all columns in the range
 * share. A later call overwrites earlier formats on any columns where the ranges overlap.
 */
#include "engine/RangeStyles.h"

#include <algorithm>
#include <array>

namespace tabulix {

namespace {

constexpr quint32 kWhite = 16777215;
constexpr quint32 kBlack = 0;
constexpr quint32 kPlum = 11611548;

constexpr std::array<RangeColors, 13> kRangeStyles{{
    {12419407, kWhite},
    {15853276, kBlack},
    {14136213, kBlack},
    {14408946, kBlack},
    {5066944, kWhite},
    {14610923, kBlack},
    {5880731, kWhite},
    {14336204, kBlack},
    {10642560, kWhite},
    {13551615, kPlum},
    {11642879, kPlum},
    {10786815, kPlum},
    {9470463, kPlum},
}};

// Excel's packed colour (0xBBGGRR) as the 0xRRGGBB the file format uses.
quint32 PackedToRgb(quint32 packed) {
    // Swaps the low and high bytes: a packed value of 0x0000FF becomes 0xFF0000.
    return ((packed & 0xFF) << 16) | (packed & 0xFF00) | ((packed >> 16) & 0xFF);
}

} // namespace

std::optional<RangeColors> RangeStyleColors(int style) {
    if (style < 0 || style >= int(kRangeStyles.size()))
        return std::nullopt;
    return kRangeStyles[size_t(style)];
}

HeaderFormats::HeaderFormats(xlsx::XlsxWorkbook& workbook, int columnCount)
    : fWorkbook(workbook), fFormats(size_t(columnCount)) {}

void SetRangeColors(HeaderFormats& header, HeaderRange range, quint32 interiorColor,
                    quint32 fontColor) {
    // With five columns, the range -2..9 becomes 0..4. The range 6..8 becomes 6..4 and returns
    // before any format is added.
    range.first = std::max(range.first, 0);
    range.last = std::min(range.last, int(header.fFormats.size()) - 1);
    if (range.last < range.first)
        return;
    const xlsx::XlsxFormat format =
        header.fWorkbook.addColorFormat(PackedToRgb(interiorColor), PackedToRgb(fontColor));
    for (int column = range.first; column <= range.last; ++column)
        header.fFormats[size_t(column)] = format;
}

void SetRangeStyle(HeaderFormats& header, HeaderRange range, int style) {
    // A style outside 0 to 12 yields nullopt, so no format is added.
    if (const auto colors = RangeStyleColors(style))
        SetRangeColors(header, range, colors->interior, colors->font);
}

} // namespace tabulix
