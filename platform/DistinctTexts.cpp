/*
 * Out-of-line parts of the pooled text arena and of DistinctTexts' hash. The arena fills its last
 * chunk and takes a new one from the pool when a text does not fit. grow rebuilds the slot table
 * at double size from the texts already numbered.
 */
#include "platform/DistinctTexts.h"

#include <utility>

namespace tabulix::platform {

TextArena& TextArena::operator=(TextArena&& other) noexcept {
    if (this != &other) {
        clear();
        fPool = other.fPool;
        fChunks = std::exchange(other.fChunks, {});
        fChunkUsed = std::exchange(other.fChunkUsed, 0);
        fChunkBytes = std::exchange(other.fChunkBytes, 0);
    }
    return *this;
}

char* TextArena::reserve(size_t bytes, size_t bytesPerChunk) {
    // A text larger than bytesPerChunk gets a chunk of exactly its size. The room left in the
    // previous chunk is not used again.
    if (fChunks.empty() || fChunks.back().bytes - fChunkUsed < bytes) {
        const size_t size = std::max(bytesPerChunk, bytes);
        char* const start = fPool->take(size);
        try {
            fChunks.push_back({start, size});
        } catch (...) {
            fPool->give(start, size);
            throw;
        }
        fChunkUsed = 0;
        fChunkBytes += size;
    }
    char* at = fChunks.back().start + fChunkUsed;
    fChunkUsed += bytes;
    return at;
}

void TextArena::clear() {
    for (const Chunk& chunk : fChunks)
        fPool->give(chunk.start, chunk.bytes);
    fChunks.clear();
    fChunkUsed = 0;
    fChunkBytes = 0;
}

std::string_view TextArena::copy(std::string_view text, size_t bytesPerChunk) {
    char* kept = reserve(text.size(), bytesPerChunk);
    if (!text.empty())
        std::memcpy(kept, text.data(), text.size());
    return {kept, text.size()};
}

void DistinctTexts::grow() {
    // Doubling from 64 keeps the size a power of two, so the mask picks a slot. Each text goes
    // back with its number plus one, since 0 marks a free slot.
    fSlots.assign(std::max<size_t>(64, fSlots.size() * 2), 0);
    const size_t mask = fSlots.size() - 1;
    for (size_t i = 0; i < fTexts.size(); ++i) {
        const std::uint64_t hash = HashOf(fTexts[i]);
        size_t slot = hash & mask;
        while (fSlots[slot] != 0)
            slot = (slot + 1) & mask;
        fSlots[slot] = (hash & kTagBits) | (i + 1);
    }
}

} // namespace tabulix::platform
