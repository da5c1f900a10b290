#include "threads/BackgroundJob.h"

#include <QMetaObject>
#include <algorithm>

namespace tabulix::threads {

void JobControl::report(double share) const {
    if (cancelRequested())
        throw JobCancelled();
    fJob.reportFromWork(share);
}

BackgroundJob::BackgroundJob(Work work, QObject* parent)
    : QObject(parent), fWork(std::move(work)), fControl(*this) {}

BackgroundJob::~BackgroundJob() {
    cancel();
    if (fThread.joinable())
        fThread.join();
}

void BackgroundJob::start() {
    if (fRunning || fFinished)
        return;
    fRunning = true;
    fThread = std::thread([this] { run(); });
}

void BackgroundJob::cancel() {
    fControl.fCancel.store(true, std::memory_order_relaxed);
}

void BackgroundJob::cancelAndWait() {
    cancel();
    if (fRunning)
        finish();
}

void BackgroundJob::rethrowIfFailed() const {
    if (fError)
        std::rethrow_exception(fError);
}

void BackgroundJob::reportFromWork(double share) {
    share = std::clamp(share, 0.0, 1.0);
    fProgress.store(share, std::memory_order_relaxed);
    // Signals are queued to another thread: send one per whole percent, not per call.
    const int percent = int(share * 100);
    if (fLastSignalled.exchange(percent, std::memory_order_relaxed) == percent)
        return;
    QMetaObject::invokeMethod(
        this, [this, share] { emit progressChanged(share); }, Qt::QueuedConnection);
}

void BackgroundJob::run() {
    try {
        fWork(fControl);
    } catch (const JobCancelled&) {
        fWorkCancelled = true;
    } catch (...) {
        fWorkError = std::current_exception();
    }
    // The results are handed over in the starting thread, so readers need no lock.
    QMetaObject::invokeMethod(this, &BackgroundJob::finish, Qt::QueuedConnection);
}

void BackgroundJob::finish() {
    // The queued hand-over arrives after cancelAndWait() has already taken the results.
    if (fFinished)
        return;
    if (fThread.joinable())
        fThread.join();
    fError = fWorkError;
    fCancelled = fWorkCancelled;
    fRunning = false;
    fFinished = true;
    emit finished();
}

} // namespace tabulix::threads
