#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tabulix::threads {

// A bounded hand-off of batches to a thread of its own: the caller fills current(),
// hands it over and goes on with a free batch while the thread consumes the earlier
// ones, in the order they were handed over. A few batches in flight bound the
// memory. The consumer's exception travels back to the caller. Batch needs clear().
template <class Batch> class BatchHandOff {
public:
    using Consume = std::function<void(Batch&)>;

    BatchHandOff(Consume consume, int batchesInFlight)
        : fConsume(std::move(consume)), fCurrent(std::make_unique<Batch>()) {
        for (int i = 1; i < batchesInFlight; ++i)
            fFree.push_back(std::make_unique<Batch>());
        fThread = std::thread([this] { run(); });
    }
    // Stops the thread; batches not yet consumed are dropped (the work is being
    // abandoned when finish() has not been called).
    ~BatchHandOff() {
        if (!fThread.joinable())
            return;
        {
            std::lock_guard lock(fMutex);
            fAbandoned = true;
        }
        fChanged.notify_all();
        fThread.join();
    }
    BatchHandOff(const BatchHandOff&) = delete;
    BatchHandOff& operator=(const BatchHandOff&) = delete;

    Batch& current() { return *fCurrent; }

    // Waits for a free batch if all are in flight; throws the consumer's error, if any.
    // True when the thread had consumed every batch and was waiting for this one: the
    // caller is then the slower side.
    bool handOver() {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [this] { return !fFree.empty() || fError; });
        throwIfFailed();
        const bool consumerWaited = fConsumerWaiting;
        fWaiting.push_back(std::move(fCurrent));
        fCurrent = std::move(fFree.back());
        fFree.pop_back();
        lock.unlock();
        fChanged.notify_all();
        return consumerWaited;
    }

    // Hands over the current batch unless it is empty, waits until every
    // batch is consumed and the thread has ended; throws the consumer's error, if any.
    void finish(bool currentIsEmpty) {
        if (!currentIsEmpty)
            handOver();
        {
            std::lock_guard lock(fMutex);
            fNoMore = true;
        }
        fChanged.notify_all();
        fThread.join();
        throwIfFailed();
    }

private:
    void throwIfFailed() {
        if (fError)
            std::rethrow_exception(fError);
    }

    void run() {
        for (;;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock lock(fMutex);
                fConsumerWaiting = fWaiting.empty();
                fChanged.wait(lock, [this] { return fAbandoned || fNoMore || !fWaiting.empty(); });
                fConsumerWaiting = false;
                if (fAbandoned || fWaiting.empty())
                    return;
                batch = std::move(fWaiting.front());
                fWaiting.pop_front();
            }
            try {
                fConsume(*batch);
            } catch (...) {
                std::lock_guard lock(fMutex);
                fError = std::current_exception();
                fChanged.notify_all();
                return;
            }
            batch->clear();
            {
                std::lock_guard lock(fMutex);
                fFree.push_back(std::move(batch));
            }
            fChanged.notify_all();
        }
    }

    Consume fConsume;
    std::unique_ptr<Batch> fCurrent;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<std::unique_ptr<Batch>> fWaiting;
    std::vector<std::unique_ptr<Batch>> fFree;
    bool fConsumerWaiting = false; // the thread waits for a batch
    bool fNoMore = false;
    bool fAbandoned = false;
    std::exception_ptr fError;
    std::thread fThread; // last: started once everything above exists
};

} // namespace tabulix::threads
