#include "threads/BatchHandOff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using tabulix::threads::BatchHandOff;

namespace {

struct Numbers {
    std::vector<int> values;
    void clear() { values.clear(); }
};

} // namespace

// A hand-over tells whether the thread was waiting for it: never while the thread is
// still at work on an earlier batch, and (soon) when it has consumed everything.
TEST(BatchHandOff, AHandOverTellsWhetherTheThreadWasWaitingForIt) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> consumed = 0;
    std::atomic<bool> working = false;
    BatchHandOff<Numbers> handOff(
        [&](Numbers&) {
            working = true;
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
            ++consumed;
        },
        3);
    handOff.current().values.push_back(1);
    handOff.handOver();
    // The thread takes the first batch and stays in it until released.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!working && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(working);
    handOff.current().values.push_back(2);
    EXPECT_FALSE(handOff.handOver()) << "the thread is busy with the first batch";

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    bool waited = false;
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!waited && std::chrono::steady_clock::now() < later) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        handOff.current().values.push_back(3);
        waited = handOff.handOver();
    }
    EXPECT_TRUE(waited) << "the thread, done with everything, waits for the next batch";
    handOff.finish(true);
    EXPECT_GE(consumed, 3);
}
