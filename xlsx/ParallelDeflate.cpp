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

// A piece has room for a full piece and a long cell past it; only a longer text
// makes it larger.
constexpr size_t kInputRoom = ParallelDeflate::kPieceBytes + ParallelDeflate::kPieceBytes / 4;

} // namespace

ParallelDeflate::ParallelDeflate(Sink sink) : fSink(std::move(sink)), fCurrent(newPiece()) {
    const unsigned workers = WorkerCount();
    // One piece per worker being compressed, one waiting for each, and the
    // caller's own.
    for (unsigned i = 0; i < 2 * workers; ++i)
        fFree.push_back(newPiece());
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

std::unique_ptr<ParallelDeflate::Piece> ParallelDeflate::newPiece() {
    auto piece = std::make_unique<Piece>();
    piece->input = fMemory.take(kInputRoom);
    piece->inputRoom = kInputRoom;
    piece->outputRoom = DeflateBound(kInputRoom);
    piece->output = fMemory.take(piece->outputRoom);
    return piece;
}

void ParallelDeflate::grow(size_t bytes) {
    Piece& piece = *fCurrent;
    const size_t room = std::max(kInputRoom, piece.inputSize + bytes);
    char* const input = fMemory.take(room);
    if (piece.inputSize > 0)
        std::memcpy(input, piece.input, piece.inputSize);
    fMemory.give(piece.input, piece.inputRoom);
    piece.input = input;
    piece.inputRoom = room;
    // The output grows with it, here, so that the workers never touch the pool.
    const size_t outputRoom = DeflateBound(room);
    if (piece.outputRoom < outputRoom) {
        fMemory.give(piece.output, piece.outputRoom);
        piece.output = fMemory.take(outputRoom);
        piece.outputRoom = outputRoom;
    }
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
            const std::string_view input(piece->input, piece->inputSize);
            piece->outputBytes = DeflateInto(input, piece->last, piece->output);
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
            fSink(std::string_view(piece->output, piece->outputBytes));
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
