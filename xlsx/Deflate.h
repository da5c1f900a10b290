#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabulix::xlsx {

// Compresses input as raw deflate (ISA-L, level 1) and appends it to out. A last
// piece ends the stream; any other ends on a byte boundary and refers back to
// nothing before it, so that pieces compressed apart, even on different threads,
// join into one valid stream when laid end to end.
void DeflatePiece(std::string_view input, bool last, std::string& out);
// The same into a buffer of at least DeflateBound(input.size()) bytes; returns the
// bytes written. Spares the zeroing of a string's room on the hot path.
size_t DeflateInto(std::string_view input, bool last, char* out);
size_t DeflateBound(size_t inputBytes);

// The zip's CRC-32 of data, continuing from crc (0 for a start).
std::uint32_t Crc32(std::uint32_t crc, std::string_view data);
// The CRC-32 of two pieces laid end to end, from the CRC-32 of each.
std::uint32_t CombineCrc32(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

} // namespace tabulix::xlsx
