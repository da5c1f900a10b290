#include "platform/DistinctTexts.h"

namespace tabulix::platform {

char* TextArena::reserve(size_t bytes, size_t bytesPerChunk) {
    if (chunks.empty() || chunkSize - chunkUsed < bytes) {
        chunkSize = std::max(bytesPerChunk, bytes);
        // Left unset: every byte is written before it is read, and zeroing a chunk
        // would touch all its pages at once for nothing.
        chunks.push_back(std::make_unique_for_overwrite<char[]>(chunkSize));
        chunkUsed = 0;
        chunkBytes += chunkSize;
    }
    char* at = chunks.back().get() + chunkUsed;
    chunkUsed += bytes;
    return at;
}

std::string_view TextArena::copy(std::string_view text, size_t bytesPerChunk) {
    char* kept = reserve(text.size(), bytesPerChunk);
    if (!text.empty())
        std::memcpy(kept, text.data(), text.size());
    return {kept, text.size()};
}

void DistinctTexts::grow() {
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
