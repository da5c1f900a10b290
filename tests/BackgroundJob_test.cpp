/*
 * Checks BackgroundJob, which runs a function on another thread and hands it a JobControl:
 * progress arrives in the starting thread, cancel stops the work at its next report, a thrown
 * Error is kept for rethrowIfFailed, and destroying a running job stops it and waits. Tests wait
 * on the finished signal through QSignalSpy, whose wait serves this thread's events so queued
 * signals are delivered.
 */
#include "platform/Error.h"
#include "threads/BackgroundJob.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

using namespace tabulix;
using threads::BackgroundJob;
using threads::JobControl;

namespace {

// Runs the job to its end while this thread serves its events.
void RunToEnd(BackgroundJob& job) {
    QSignalSpy finished(&job, &BackgroundJob::finished);
    job.start();
    // A limit of 20 seconds turns a job that never ends into a failure instead of a hang.
    ASSERT_TRUE(finished.wait(20000));
}

} // namespace

TEST(BackgroundJob, ProgressArrivesInTheStartingThreadAndTheEndFollows) {
    BackgroundJob job([](const JobControl& control) {
        // 1001 reports in steps of 0.001, more than the 101 signals allowed below, so most reports
        // must not reach the receiver.
        for (int i = 0; i <= 1000; ++i)
            control.report(i / 1000.0);
    });
    std::vector<double> shares;
    Qt::HANDLE receiver = nullptr;
    QObject::connect(&job, &BackgroundJob::progressChanged, [&](double share) {
        shares.push_back(share);
        receiver = QThread::currentThreadId();
    });
    RunToEnd(job);
    EXPECT_TRUE(job.isFinished());
    EXPECT_FALSE(job.wasCancelled());
    EXPECT_NO_THROW(job.rethrowIfFailed());
    EXPECT_EQ(receiver, QThread::currentThreadId());
    // One signal per percent at most, in order, ending at the whole.
    ASSERT_FALSE(shares.empty());
    EXPECT_LE(shares.size(), 101u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
}

TEST(BackgroundJob, CancelStopsTheWorkAtItsNextReport) {
    std::atomic<bool> started{false};
    std::atomic<int> reportsAfterCancel{0};
    BackgroundJob job([&](const JobControl& control) {
        started = true;
        // The loop never ends by itself; only cancel, taking effect in report, can stop it.
        while (true) {
            control.report(0.5);
            ++reportsAfterCancel;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QSignalSpy finished(&job, &BackgroundJob::finished);
    job.start();
    // Polls with events served until the work has begun, so cancel reaches a running job.
    QTRY_VERIFY(started.load());
    job.cancel();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(job.wasCancelled());
    EXPECT_NO_THROW(job.rethrowIfFailed());
}

TEST(BackgroundJob, TheWorksErrorIsRethrownWithItsMessage) {
    BackgroundJob job([](const JobControl&) { throw Error(QStringLiteral("No se puede leer")); });
    RunToEnd(job);
    EXPECT_FALSE(job.wasCancelled());
    try {
        job.rethrowIfFailed();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No se puede leer"));
    }
}

TEST(BackgroundJob, DestroyingARunningJobStopsAndWaitsForIt) {
    std::atomic<bool> ended{false};
    {
        BackgroundJob job([&](const JobControl& control) {
            try {
                for (;;) {
                    control.report(0.1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            } catch (...) {
                ended = true;
                throw;
            }
        });
        job.start();
    }
    // Checked after the scope closes: the destructor must have waited for the catch to run.
    EXPECT_TRUE(ended.load());
}
