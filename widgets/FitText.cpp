/*
 * Sizes a row of labels by shrinking all their fonts one pixel per step until their widths fit the
 * room given. If even the smallest size overflows, the first label's text is elided by the amount
 * still missing.
 */
#include "widgets/FitText.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace tabulix {
namespace {

// Applies the size, never below kSmallestTextPixels, sizes the label to its text and returns the
// width that results.
int SetTextAt(const TFittedText& fitted, int pixels) {
    QFont font = fitted.label->font();
    font.setPixelSize(std::max(pixels, kSmallestTextPixels));
    fitted.label->setFont(font);
    fitted.label->setText(fitted.text);
    fitted.label->adjustSize();
    return fitted.label->width();
}

} // namespace

int FitSideBySide(std::initializer_list<TFittedText> texts, int room) {
    if (texts.size() == 0)
        return 0;
    int largest = 0;
    for (const TFittedText& fitted : texts)
        largest = std::max(largest, fitted.pixels);
    int total = 0;
    for (int smaller = 0;; ++smaller) {
        total = 0;
        for (const TFittedText& fitted : texts)
            total += SetTextAt(fitted, fitted.pixels - smaller);
        // Stops once the row fits or the largest size has reached the floor: with sizes 13 and 11
        // the last pass is smaller 5, where the 11 is clamped from 6 to 8.
        if (total <= room || largest - smaller <= kSmallestTextPixels)
            break;
    }
    const TFittedText& first = *texts.begin();
    // Cleared on every call, so a tool tip left by an earlier elision goes once the texts fit.
    first.label->setToolTip(QString());
    if (total <= room)
        return total;

    // Still too wide at the smallest size: the first text gives up what is missing.
    const int firstWidth = first.label->width();
    const int firstRoom = std::max(0, firstWidth - (total - room));
    const QFontMetrics metrics(first.label->font());
    first.label->setText(
        metrics.elidedText(first.text, Qt::ElideRight,
                           firstRoom - (firstWidth - metrics.horizontalAdvance(first.text))));
    first.label->setToolTip(first.text);
    first.label->adjustSize();
    return total - firstWidth + first.label->width();
}

} // namespace tabulix
