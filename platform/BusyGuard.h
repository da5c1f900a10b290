#pragma once

namespace tabulix::platform {

// Holds a busy flag up while a piece of work runs and lowers it on every way out,
// an exception included, so that a second start meanwhile can be refused.
class BusyGuard {
public:
    explicit BusyGuard(bool& busy) : fBusy(busy) { fBusy = true; }
    ~BusyGuard() { fBusy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& fBusy;
};

} // namespace tabulix::platform
