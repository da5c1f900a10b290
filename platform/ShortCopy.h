#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabulix::platform {

namespace detail {

// A text of sizeof(Word) to 2 * sizeof(Word) bytes as its first and last words, which
// overlap when it is shorter.
template <typename Word> void CopyTwoWords(char* to, const char* from, size_t size) {
    Word head, tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + size - sizeof(Word), &tail, sizeof(Word));
}

} // namespace detail

// Copies size bytes, as memcpy does, without a call for the short values a CSV file is
// made of: up to 16 bytes go in two loads and two stores that overlap, reading and
// writing only inside the two ranges.
inline void CopyShort(char* to, const char* from, size_t size) {
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        detail::CopyTwoWords<std::uint64_t>(to, from, size);
    } else if (size >= 4) {
        detail::CopyTwoWords<std::uint32_t>(to, from, size);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

} // namespace tabulix::platform
