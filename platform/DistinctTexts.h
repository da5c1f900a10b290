#pragma once

#include "platform/BlockPool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tabulix::platform {

// Texts copied into large chunks of the table's pool, a longer text getting a chunk of
// its own: millions of short texts without an allocation each.
class TextArena {
public:
    explicit TextArena(BlockPool& pool) : fPool(&pool) {}
    ~TextArena() { clear(); }
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    TextArena(TextArena&& other) noexcept { *this = std::move(other); }
    TextArena& operator=(TextArena&& other) noexcept;

    // Room for bytes, in the last chunk or a new one of at least bytesPerChunk.
    char* reserve(size_t bytes, size_t bytesPerChunk);
    // The arena's own copy of text.
    std::string_view copy(std::string_view text, size_t bytesPerChunk);
    // Gives every chunk back to the pool.
    void clear();
    size_t chunkBytes() const { return fChunkBytes; } // held in all

private:
    struct Chunk {
        char* start;
        size_t bytes;
    };
    BlockPool* fPool = nullptr;
    std::vector<Chunk> fChunks;
    size_t fChunkUsed = 0;
    size_t fChunkBytes = 0;
};

namespace detail {

inline std::uint64_t Word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

inline std::uint32_t HalfWord(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

// The bytes of a text past its whole words, read from the text in place, in loads that
// overlap: copied into a word first they would be read back wider than they were
// written, which stalls the processor until the copy is done.
inline std::uint64_t TailOf(const char* text, size_t size) {
    if (size >= 8)
        return size % 8 == 0 ? 0 : Word(text + size - 8);
    if (size >= 4)
        return HalfWord(text) | std::uint64_t(HalfWord(text + size - 4)) << 32;
    if (size == 0)
        return 0;
    const auto byte = [text](size_t at) { return std::uint64_t(std::uint8_t(text[at])); };
    return byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
}

} // namespace detail

// A hash of a text, a word at a time: the texts looked up are mostly short. Inline, as
// the look-ups around it are: most of a look-up's time goes here.
inline std::uint64_t HashOf(std::string_view text) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = text.size() * kMultiplier;
    for (size_t at = 0; at + 8 <= text.size(); at += 8) {
        hash = (hash ^ detail::Word(text.data() + at)) * kMultiplier;
        hash ^= hash >> 29;
    }
    hash = (hash ^ detail::TailOf(text.data(), text.size())) * kMultiplier;
    return hash ^ hash >> 32;
}

// a == b, for texts of the same size: most texts are short, and a call to memcmp per
// look-up cost more than the comparison.
inline bool SameText(const char* a, const char* b, size_t size) {
    using detail::Word;
    if (size >= 8 && size <= 16) // two words, overlapping when shorter than 16
        return Word(a) == Word(b) && Word(a + size - 8) == Word(b + size - 8);
    if (size < 8) // the tail holds every byte of a text this short
        return detail::TailOf(a, size) == detail::TailOf(b, size);
    return std::memcmp(a, b, size) == 0;
}

// Distinct texts, each numbered once in the order first seen, found through an
// open-addressing hash whose slots carry half of their text's hash, so that a look-up
// compares texts only when they likely match.
class DistinctTexts {
public:
    // maxLoadPercent: how full the hash may get before it doubles. Half full keeps
    // look-ups short where they run for every row; fuller takes less memory where a
    // column's texts are mostly distinct (the tags keep the longer probe runs cheap).
    explicit DistinctTexts(int maxLoadPercent = 50) : fMaxLoadPercent(size_t(maxLoadPercent)) {}

    // The number of text; store(text) keeps a new one and returns the copy to refer to.
    template <typename Store> std::uint32_t intern(std::string_view text, Store&& store) {
        // Files often repeat a value in the rows that follow: no look-up then.
        if (fLast < fTexts.size() && IsSame(fTexts[fLast], text))
            return fLast;
        if ((fTexts.size() + 1) * 100 > fSlots.size() * fMaxLoadPercent)
            grow();
        const std::uint64_t hash = HashOf(text);
        const size_t slot = slotOf(text, hash);
        if (fSlots[slot] == 0) {
            fTexts.push_back(store(text));
            fSlots[slot] = (hash & kTagBits) | fTexts.size();
        }
        fLast = std::uint32_t((fSlots[slot] & ~kTagBits) - 1);
        return fLast;
    }

    // The number of a text that outlives the set: it keeps the caller's view, no copy.
    std::uint32_t internView(std::string_view text) {
        return intern(text, [](std::string_view kept) { return kept; });
    }

    std::string_view text(std::uint32_t number) const { return fTexts[number]; }
    const std::vector<std::string_view>& texts() const { return fTexts; }
    size_t size() const { return fTexts.size(); }
    // Once every text is in: the look-up goes, and the texts keep no spare room.
    void releaseIndex() {
        fSlots = {};
        fTexts.shrink_to_fit();
    }
    // Bytes of the look-up itself; the texts are the store's.
    size_t memoryUsed() const {
        return fTexts.capacity() * sizeof(std::string_view) +
               fSlots.capacity() * sizeof(std::uint64_t);
    }

private:
    static constexpr std::uint64_t kTagBits = 0xFFFFFFFF00000000ULL;

    static bool IsSame(std::string_view known, std::string_view text) {
        return known.size() == text.size() && SameText(known.data(), text.data(), text.size());
    }
    // The slot that holds text, or the free one where it would go.
    size_t slotOf(std::string_view text, std::uint64_t hash) const {
        const size_t mask = fSlots.size() - 1;
        const std::uint64_t tag = hash & kTagBits;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t entry = fSlots[slot];
            if (entry == 0 ||
                ((entry & kTagBits) == tag && IsSame(fTexts[(entry & ~kTagBits) - 1], text)))
                return slot;
        }
    }
    void grow();

    std::vector<std::string_view> fTexts;
    // Text number + 1 and the hash's tag, 0 when free; a power of two of them.
    std::vector<std::uint64_t> fSlots;
    std::uint32_t fLast = 0; // the text found last
    size_t fMaxLoadPercent;
};

} // namespace tabulix::platform
