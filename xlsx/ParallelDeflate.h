#pragma once

#include "platform/BlockPool.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tabulix::xlsx {

// Deflates one long stream in pieces on worker threads while the caller produces
// the next pieces: the caller writes into the current piece (room() and advance(),
// or append()) and calls handOverIfFull() now and then, and finish() at the end. Each piece is
// compressed on its own (see DeflatePiece) with its own CRC-32; the compressed pieces reach the
// sink in the stream's order, and their CRC-32s are combined into the stream's. Pieces in flight
// are bounded, so memory stays flat however long the stream.
class ParallelDeflate {
public:
    // Called on a worker thread, one piece at a time, in order; may throw.
    using Sink = std::function<void(std::string_view compressed)>;
    struct Result {
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::uint64_t compressedSize = 0;
    };

    explicit ParallelDeflate(Sink sink);
    // Stops the workers; pieces not yet written are dropped.
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Where at least bytes more can be written into the current piece; advance() takes
    // what was written. Markup written in place costs no copy, and copying bytes just
    // written stalls the processor until its stores are done.
    char* room(size_t bytes) {
        if (fCurrent->inputRoom - fCurrent->inputSize < bytes)
            grow(bytes);
        return fCurrent->input + fCurrent->inputSize;
    }
    // end: past the last byte written since room().
    void advance(const char* end) { fCurrent->inputSize = size_t(end - fCurrent->input); }
    void append(std::string_view bytes);
    // Hands the buffer over once it holds a piece's worth. Throws a worker's error.
    void handOverIfFull() {
        if (fCurrent->inputSize >= kPieceBytes)
            handOver(false);
    }
    // Compresses what is left as the stream's end and waits for every piece to
    // reach the sink. Throws a worker's error.
    Result finish();

    // Large enough that the lost back-references at a piece's start cost nothing
    // in size, small enough that pieces in flight keep memory small.
    static constexpr size_t kPieceBytes = 1 << 20;

private:
    // Its buffers are blocks of fMemory: only the caller's thread takes and gives them,
    // and the output always has room for the input's deflate.
    struct Piece {
        std::uint64_t index = 0;
        bool last = false;
        char* input = nullptr;
        size_t inputRoom = 0;
        size_t inputSize = 0;
        char* output = nullptr;
        size_t outputRoom = 0;
        size_t outputBytes = 0;
    };

    std::unique_ptr<Piece> newPiece();
    void grow(size_t bytes);
    void handOver(bool last);
    void run();
    void stop();
    void throwIfFailed();

    Sink fSink;
    // The pieces' buffers, from large pages: written afresh by each workbook, small pages
    // cost a fault per 4 KiB, a few thousand per workbook. Before the pieces: outlives them.
    platform::BlockPool fMemory;
    std::unique_ptr<Piece> fCurrent;
    std::uint64_t fNextIndex = 0;

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<std::unique_ptr<Piece>> fToCompress;
    std::vector<std::unique_ptr<Piece>> fFree;
    std::uint64_t fNextToWrite = 0;
    bool fStopping = false;
    std::exception_ptr fError;
    Result fResult;
    std::vector<std::thread> fWorkers;
};

} // namespace tabulix::xlsx
