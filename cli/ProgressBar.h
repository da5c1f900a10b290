#pragma once

#include <cstdio>

namespace tabulix::cli {

// A one-line progress bar on a terminal, redrawn only when its percentage changes.
// Does nothing unless enabled, so callers need not ask whether stderr is a terminal.
class ProgressBar {
public:
    ProgressBar(std::FILE* terminal, bool enabled) : fTerminal(terminal), fEnabled(enabled) {}
    ~ProgressBar() { finish(); }

    void show(double share);
    // Clears the line, so that what is printed next starts on a clean line.
    void finish();

private:
    std::FILE* fTerminal;
    bool fEnabled;
    int fShownPercent = -1;
};

} // namespace tabulix::cli
