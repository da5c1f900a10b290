#pragma once

#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tabulix::threads {

// Thrown by JobControl::report once the job has been asked to stop.
class JobCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// What a job's work sees of its job: where to report progress, and whether to stop.
class JobControl {
public:
    // share: 0 to 1. Throws JobCancelled when cancel() has been asked, so work that
    // reports now and then stops there (the existing progress callbacks may throw).
    void report(double share) const;
    bool cancelRequested() const { return fCancel.load(std::memory_order_relaxed); }

private:
    friend class BackgroundJob;
    explicit JobControl(class BackgroundJob& job) : fJob(job) {}
    BackgroundJob& fJob;
    std::atomic<bool> fCancel{false};
};

// Long work on a thread of its own, so the thread that started it keeps serving its
// events (windows stay painted). Progress and the end are delivered as queued
// signals in the starting thread; the work's exception travels back and is
// rethrown there by rethrowIfFailed().
class BackgroundJob : public QObject {
    Q_OBJECT

public:
    using Work = std::function<void(const JobControl&)>;

    explicit BackgroundJob(Work work, QObject* parent = nullptr);
    // Asks the work to stop and waits for it.
    ~BackgroundJob() override;

    // Starts the work once; later calls do nothing.
    void start();
    // Asks the work to stop at its next report; finished() still follows.
    void cancel();
    // Asks the work to stop and waits for it here: afterwards the job is finished, its
    // results may be read, and finished() has been emitted. For callers that cannot wait
    // for the queued end (their event loop was ended under them).
    void cancelAndWait();

    bool isFinished() const { return fFinished; }
    // After finished(): true when the work ended by JobCancelled.
    bool wasCancelled() const { return fCancelled; }
    // After finished(): rethrows the work's exception, if it ended with one other
    // than JobCancelled.
    void rethrowIfFailed() const;

    // The last share reported, 0 to 1.
    double progress() const { return fProgress.load(std::memory_order_relaxed); }

signals:
    // At most about a hundred times over the job: share moved by at least 1%.
    void progressChanged(double share);
    void finished();

private:
    friend class JobControl;
    void reportFromWork(double share);
    void run();
    // Takes the ended work's outcome, once, in the starting thread.
    void finish();

    Work fWork;
    JobControl fControl;
    std::thread fThread;
    std::atomic<double> fProgress{0};
    std::atomic<int> fLastSignalled{-1};
    // Written by the work's thread before it ends; read after joining it.
    std::exception_ptr fWorkError;
    bool fWorkCancelled = false;
    bool fRunning = false;
    bool fFinished = false;
    bool fCancelled = false;
    std::exception_ptr fError;
};

} // namespace tabulix::threads
