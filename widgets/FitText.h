#pragma once

#include <QString>
#include <initializer_list>

class QLabel;

namespace tabulix {

// A label of a window whose size is fixed, with the text it shows and its designed font size.
struct TFittedText {
    QLabel* label;
    QString text;
    int pixels;
};

// The smallest font size a fixed window's text is brought down to before it is cut short.
constexpr int kSmallestTextPixels = 8;

// Gives the labels, which stand side by side, their texts at their designed sizes, or all one
// pixel smaller at a time (down to kSmallestTextPixels) until their widths add up to at most
// room: a wide font shrinks the text instead of running out of the window. When even that is
// too wide, the first label's text is cut short with an ellipsis (its whole text stays its
// tool tip). Each label is sized to its text; returns the widths' sum.
int FitSideBySide(std::initializer_list<TFittedText> texts, int room);

} // namespace tabulix
