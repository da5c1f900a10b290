/*
 * Records SIGINT, SIGTERM and SIGHUP in an atomic flag that Interrupted() reads, so these signals
 * no longer end the process; also prints lines in the local 8-bit encoding.
 */
#include "platform/Console.h"

#include <atomic>
#include <csignal>

namespace tabulix::platform {
namespace {

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) {
    gInterrupted = true;
}

} // namespace

void CatchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    // sa_flags stays zero, so SA_RESTART is not set and blocking calls such as read fail with
    // EINTR when one of these signals arrives.
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool Interrupted() {
    return gInterrupted;
}

void PrintLine(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

} // namespace tabulix::platform
