#pragma once

#include <QString>

namespace tabulix {

// A value as a one-line view shows it: each line break of a quoted multi-line field
// (CR LF, LF or CR) becomes a visible mark (U+21B5, "↵"), so that the row keeps its height and the
// break is still seen. The value itself, and the workbook, keep the line break.
constexpr char16_t kLineBreakMark = u'\u21B5';
QString SingleLineDisplay(const QString& value);

} // namespace tabulix
