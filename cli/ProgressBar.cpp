/*
 * Draws progress as one line on fTerminal, rewritten in place after a carriage return. show
 * redraws only when the whole percentage changes; finish blanks the line and resets fShownPercent
 * to -1 so that a later show draws again.
 */
#include "cli/ProgressBar.h"

#include <algorithm>
#include <string>

namespace tabulix::cli {

namespace {
constexpr int kBarWidth = 40;
}

void ProgressBar::show(double share) {
    if (!fEnabled)
        return;
    const int percent = std::clamp(int(share * 100.0), 0, 100);
    if (percent == fShownPercent)
        return;
    fShownPercent = percent;
    // For example, 53 % gives 53 * 40 / 100 = 21 hashes and 19 dots.
    const int filled = percent * kBarWidth / 100;
    const std::string bar =
        std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.');
    std::fprintf(fTerminal, "\rConvirtiendo [%s] %3d %%", bar.c_str(), percent);
    std::fflush(fTerminal);
}

void ProgressBar::finish() {
    if (!fEnabled || fShownPercent < 0)
        return;
    std::fprintf(fTerminal, "\r%*s\r", kBarWidth + 25, "");
    std::fflush(fTerminal);
    fShownPercent = -1;
}

} // namespace tabulix::cli
