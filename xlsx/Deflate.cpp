/*
 * Wraps ISA-L's one-shot level-1 deflate so that pieces can be compressed on their own, and zlib's
 * CRC combining so that their checksums join into one. DeflatePiece keeps the bound as room in the
 * string, compresses straight into it, then trims to the bytes written.
 */
#include "xlsx/Deflate.h"

#include "platform/Error.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <zlib.h>

namespace tabulix::xlsx {

size_t DeflateBound(size_t inputBytes) {
    // Incompressible data is stored: the input plus a block header per 64 KiB,
    // and a little for the flush.
    return inputBytes + inputBytes / 16 + 1024;
}

size_t DeflateInto(std::string_view input, bool last, char* out) {
    // The level's work space, once per thread: level 1 runs faster with it.
    thread_local const std::unique_ptr<std::uint8_t[]> levelBuffer(
        new std::uint8_t[ISAL_DEF_LVL1_DEFAULT]);
    isal_zstream stream;
    isal_deflate_stateless_init(&stream);
    stream.level = 1;
    stream.level_buf = levelBuffer.get();
    stream.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
    stream.end_of_stream = last ? 1 : 0;
    // Other pieces end with a full flush, which leaves the output byte-aligned with no
    // back-references past the piece; the last one marks the stream's end instead.
    stream.flush = last ? NO_FLUSH : FULL_FLUSH;
    stream.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input.data()));
    stream.avail_in = std::uint32_t(input.size());
    stream.next_out = reinterpret_cast<std::uint8_t*>(out);
    // The bound is taken as the output's room, so the caller's buffer must hold at least that
    // much.
    stream.avail_out = std::uint32_t(DeflateBound(input.size()));
    if (isal_deflate_stateless(&stream) != COMP_OK)
        throw Error(QStringLiteral("No se ha podido comprimir el libro de Excel."));
    return stream.total_out;
}

void DeflatePiece(std::string_view input, bool last, std::string& out) {
    const size_t start = out.size();
    out.resize(start + DeflateBound(input.size()));
    // Trims the string to the compressed size; data() is read after the first resize, so the
    // pointer covers the room it made.
    out.resize(start + DeflateInto(input, last, out.data() + start));
}

std::uint32_t Crc32(std::uint32_t crc, std::string_view data) {
    return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

std::uint32_t CombineCrc32(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    return std::uint32_t(crc32_combine(first, second, z_off_t(secondLength)));
}

} // namespace tabulix::xlsx
