#include "xlsx/ParallelDeflate.h"

#include "xlsx/Deflate.h"

#include <algorithm>
#include <cstring>

namespace tabulix::xlsx {

namespace {

// Two workers keep both cores busy when the caller waits, and either keeps up
// when the caller is the slower side.
constexpr unsigned kMaxWorkers = 4;

unsigned WorkerCount() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, kMaxWorkers);
}

} // namespace

ParallelDeflate::ParallelDeflate(Sink sink)
    : fSink(std::move(sink)), fCurrent(std::make_unique<Piece>()) {
    const unsigned workers = WorkerCount();
    // One piece per worker being compressed, one waiting for each, and the
    // caller's own.
    for (unsigned i = 0; i < 2 * workers; ++i)
        fFree.push_back(std::make_unique<Piece>());
    for (unsigned i = 0; i < workers; ++i)
        fWorkers.emplace_back([this] { run(); });
}

ParallelDeflate::~ParallelDeflate() {
    stop();
}

void ParallelDeflate::stop() {
    {
        std::lock_guard lock(fMutex);
        fStopping = true;
    }
    fChanged.notify_all();
    for (std::thread& worker : fWorkers)
        if (worker.joinable())
            worker.join();
}

void ParallelDeflate::throwIfFailed() {
    if (fError)
        std::rethrow_exception(fError);
}

void ParallelDeflate::grow(size_t bytes) {
    // A piece has room for a full piece and a long cell past it; only a longer text
    // makes it larger.
    const size_t room = std::max(kPieceBytes + kPieceBytes / 4, fCurrent->inputSize + bytes);
    std::unique_ptr<char[]> input(new char[room]);
    if (fCurrent->inputSize > 0)
        std::memcpy(input.get(), fCurrent->input.get(), fCurrent->inputSize);
    fCurrent->input = std::move(input);
    fCurrent->inputRoom = room;
}

void ParallelDeflate::append(std::string_view bytes) {
    char* at = room(bytes.size());
    if (!bytes.empty())
        std::memcpy(at, bytes.data(), bytes.size());
    advance(at + bytes.size());
}

void ParallelDeflate::handOver(bool last) {
    fCurrent->index = fNextIndex++;
    fCurrent->last = last;
    std::unique_lock lock(fMutex);
    throwIfFailed();
    fToCompress.push_back(std::move(fCurrent));
    fChanged.notify_all();
    if (last)
        return;
    fChanged.wait(lock, [this] { return !fFree.empty() || fError; });
    throwIfFailed();
    fCurrent = std::move(fFree.back());
    fFree.pop_back();
    lock.unlock();
    fCurrent->inputSize = 0;
}

ParallelDeflate::Result ParallelDeflate::finish() {
    handOver(true);
    {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [this] { return fNextToWrite == fNextIndex || fError; });
    }
    stop();
    throwIfFailed();
    return fResult;
}

void ParallelDeflate::run() {
    for (;;) {
        std::unique_ptr<Piece> piece;
        {
            std::unique_lock lock(fMutex);
            fChanged.wait(lock, [this] { return fStopping || fError || !fToCompress.empty(); });
            if (fStopping || fError)
                return;
            piece = std::move(fToCompress.front());
            fToCompress.pop_front();
        }
        try {
            const std::string_view input(piece->input.get(), piece->inputSize);
            const size_t room = DeflateBound(input.size());
            if (piece->outputRoom < room) {
                piece->output.reset(new char[room]);
                piece->outputRoom = room;
            }
            piece->outputBytes = DeflateInto(input, piece->last, piece->output.get());
            const std::uint32_t crc = Crc32(0, input);
            {
                // The pieces go to the sink in order: wait for this one's turn.
                std::unique_lock lock(fMutex);
                fChanged.wait(lock,
                              [&] { return fStopping || fError || fNextToWrite == piece->index; });
                if (fStopping || fError)
                    return;
            }
            // Only the piece whose turn it is gets here, so the sink runs alone.
            fSink(std::string_view(piece->output.get(), piece->outputBytes));
            std::lock_guard lock(fMutex);
            fResult.crc = CombineCrc32(fResult.crc, crc, piece->inputSize);
            fResult.size += piece->inputSize;
            fResult.compressedSize += piece->outputBytes;
            ++fNextToWrite;
            fFree.push_back(std::move(piece));
        } catch (...) {
            std::lock_guard lock(fMutex);
            if (!fError)
                fError = std::current_exception();
        }
        fChanged.notify_all();
    }
}

} // namespace tabulix::xlsx
