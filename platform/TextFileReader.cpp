#include "platform/TextFileReader.h"

#include "platform/Error.h"
#include "platform/FileChecks.h"
#include "platform/NativeFile.h"
#include "platform/SpanishText.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulix::platform {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1A'; // Ctrl-Z

// Windows-1252 where it differs from Latin-1, bytes 0x80 to 0x9F. The five bytes
// the code page leaves undefined keep their own value, as Windows does.
constexpr char16_t kWindows1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Utf8Bytes {
    std::uint8_t size = 0;
    char bytes[3] = {};
};

// The UTF-8 form of every Windows-1252 byte, so a line converts with one lookup a byte.
constexpr std::array<Utf8Bytes, 256> kWindows1252ToUtf8 = [] {
    std::array<Utf8Bytes, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = byte >= 0x80 && byte <= 0x9F ? kWindows1252From80[byte - 0x80]
                                                        : static_cast<char32_t>(byte);
        Utf8Bytes& entry = table[static_cast<std::size_t>(byte)];
        if (c < 0x80) {
            entry.size = 1;
            entry.bytes[0] = static_cast<char>(c);
        } else if (c < 0x800) {
            entry.size = 2;
            entry.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            entry.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            entry.size = 3;
            entry.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            entry.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            entry.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return table;
}();

// Index of the first LF, CR or Ctrl-Z in data[from, to), or to when there is none.
// Sixteen bytes a step with SSE2; otherwise eight: a byte equal to the target makes
// a zero byte of the xor, and the lowest flagged byte of the classic zero-byte test
// is always a true one. The search runs to the end of the block, not of the line,
// so the byte-by-byte tail is rare.
std::size_t FindLineBreak(const char* data, std::size_t from, std::size_t to) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i lineFeeds = _mm_set1_epi8(kLineFeed);
    const __m128i carriageReturns = _mm_set1_epi8(kCarriageReturn);
    const __m128i endsOfFile = _mm_set1_epi8(kEndOfFile);
    for (; i + 16 <= to; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeeds), _mm_cmpeq_epi8(bytes, carriageReturns)),
            _mm_cmpeq_epi8(bytes, endsOfFile));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= to; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            const std::uint64_t hits = zeroBytes(word ^ (kOnes * kLineFeed)) |
                                       zeroBytes(word ^ (kOnes * kCarriageReturn)) |
                                       zeroBytes(word ^ (kOnes * kEndOfFile));
            if (hits != 0) {
                return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
            }
        }
    }
    for (; i < to; ++i) {
        const char c = data[i];
        if (c == kLineFeed || c == kCarriageReturn || c == kEndOfFile) {
            return i;
        }
    }
    return to;
}

// UTF-16 to UTF-8, block by block: a byte or a high surrogate left over at the end
// of one block is completed by the next. Unpaired surrogates, which UTF-8 cannot
// hold, and an odd last byte become U+FFFD.
class Utf16ToUtf8 {
public:
    void setBigEndian(bool bigEndian) { fBigEndian = bigEndian; }

    // The most bytes convert() writes for size bytes of input.
    static std::size_t maxOutput(std::size_t size) { return (size / 2 + 1) * 3 + 4; }

    std::size_t convert(const char* in, std::size_t size, char* out) {
        char* const start = out;
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(in[i]);
            if (fPendingByte < 0) {
                fPendingByte = byte;
                continue;
            }
            const auto unit = static_cast<char16_t>(fBigEndian ? (fPendingByte << 8) | byte
                                                               : (byte << 8) | fPendingByte);
            fPendingByte = -1;
            out += put(unit, out);
        }
        return static_cast<std::size_t>(out - start);
    }

    // A high surrogate left open and an odd byte after it are two faults: two U+FFFD.
    std::size_t finish(char* out) {
        std::size_t written = 0;
        if (fPendingHigh != 0) {
            written += EncodeUtf8(kReplacement, out);
        }
        if (fPendingByte >= 0) {
            written += EncodeUtf8(kReplacement, out + written);
        }
        fPendingHigh = 0;
        fPendingByte = -1;
        return written;
    }

private:
    static constexpr char32_t kReplacement = 0xFFFD;

    std::size_t put(char16_t unit, char* out) {
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        std::size_t written = 0;
        if (fPendingHigh != 0) {
            if (low) {
                const char32_t c =
                    0x10000 + ((char32_t(fPendingHigh) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
                fPendingHigh = 0;
                return EncodeUtf8(c, out);
            }
            written = EncodeUtf8(kReplacement, out);
            fPendingHigh = 0;
        }
        if (high) {
            fPendingHigh = unit;
            return written;
        }
        return written + EncodeUtf8(low ? kReplacement : char32_t(unit), out + written);
    }

    bool fBigEndian = false;
    int fPendingByte = -1;
    char16_t fPendingHigh = 0;
};

enum class Encoding { PerLine, Utf16LittleEndian, Utf16BigEndian };

// The bytes at the start of a file in which UTF-16 without a mark is looked for,
// whatever the block size: plenty for a header, little to read twice.
constexpr std::size_t kUtf16Probe = 512;

// A UTF-16 file without a byte-order mark: NUL in every other byte of its first
// line (up to its line end, or all of bytes when it has none; bytes is at most the
// probe's length), and only there: a
// text in any single-byte code page or in UTF-8 holds no NUL. PerLine otherwise.
Encoding Utf16WithoutMark(const unsigned char* bytes, std::size_t size) {
    bool little = true;
    bool big = true;
    std::size_t units = 0;
    for (std::size_t i = 0; i + 1 < size && (little || big); i += 2, ++units) {
        const unsigned char first = bytes[i];
        const unsigned char second = bytes[i + 1];
        const bool lineEndLittle = second == 0 && (first == '\n' || first == '\r');
        const bool lineEndBig = first == 0 && (second == '\n' || second == '\r');
        if ((little && lineEndLittle) || (big && lineEndBig)) {
            little = little && lineEndLittle;
            big = big && lineEndBig;
            break;
        }
        little = little && second == 0 && first != 0;
        big = big && first == 0 && second != 0;
    }
    if (units == 0)
        return Encoding::PerLine;
    if (little)
        return Encoding::Utf16LittleEndian;
    if (big)
        return Encoding::Utf16BigEndian;
    return Encoding::PerLine;
}

} // namespace

struct TextFileReader::Impl {
    Impl(const QString& path, qsizetype blockSize);
    ~Impl();

    [[noreturn]] void throwOpenError(const QString& reason) const;
    std::size_t readSome(char* destination, std::size_t size);
    bool fill();
    void detectEncoding();
    void finish();
    std::string_view takeLine(std::size_t stop);
    std::string_view decode(std::string_view bytes);
    void checkAhead(std::size_t start);

    QString path;
    std::size_t blockSize;
    int fd = -1;
    qint64 size = 0;
    qint64 rawBytesRead = 0;
    bool sourceDrained = false; // reading has reported the end of the file
    bool finished = false;      // no line is left: end of the text, or a Ctrl-Z
    bool skipLineFeed = false;  // the last line ended in CR: a LF right after it is that line end
    Encoding encoding = Encoding::PerLine;
    std::vector<char> buffer; // text not yet handed out is [begin, end)
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<char> raw; // one block of UTF-16 before transcoding
    Utf16ToUtf8 transcoder;
    std::string converted; // a Windows-1252 line in UTF-8
    // [.., checkedEnd) of the buffer is known to be UTF-8 (checked ahead of its lines), and
    // whether the check ahead failed since the buffer was last filled.
    std::size_t checkedEnd = 0;
    bool aheadFailed = false;
};

TextFileReader::Impl::Impl(const QString& filePath, qsizetype requestedBlockSize)
    : path(filePath),
      blockSize(static_cast<std::size_t>(std::max<qsizetype>(requestedBlockSize, 1))) {
    if (path.isEmpty()) {
        throwOpenError(QStringLiteral("no se ha indicado ningún fichero"));
    }
    fd = OpenForReading(path, ReadingOrder::Sequential);
    if (fd < 0) {
        throwOpenError(SystemErrorText(errno));
    }
    FileFacts facts;
    if (!DescriptorFacts(fd, facts)) {
        const int error = errno;
        CloseFile(fd);
        throwOpenError(SystemErrorText(error));
    }
    if (facts.kind != FileKind::Regular) {
        CloseFile(fd);
        throwOpenError(facts.kind == FileKind::Folder
                           ? SystemErrorText(EISDIR)
                           : QStringLiteral("no es un fichero normal (%1)")
                                 .arg(NonRegularKindText(facts.kind)));
    }
    size = facts.size;
    try {
        detectEncoding();
    } catch (...) {
        CloseFile(fd);
        throw;
    }
}

TextFileReader::Impl::~Impl() {
    if (fd >= 0) {
        CloseFile(fd);
    }
}

void TextFileReader::Impl::throwOpenError(const QString& reason) const {
    throw Error(QStringLiteral("No se puede abrir el fichero «%1»: %2").arg(path, reason));
}

std::size_t TextFileReader::Impl::readSome(char* destination, std::size_t count) {
    const std::int64_t got = ReadSome(fd, destination, count);
    if (got < 0) {
        throw Error(
            QStringLiteral("Error al leer el fichero «%1»: %2").arg(path, SystemErrorText(errno)));
    }
    rawBytesRead += got;
    return static_cast<std::size_t>(got);
}

// Appends more text at end, first moving the unread text to the front and growing
// the buffer when a long line fills it. False when the file has no more text.
bool TextFileReader::Impl::fill() {
    if (sourceDrained) {
        return false;
    }
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        checkedEnd = checkedEnd > begin ? checkedEnd - begin : 0;
        begin = 0;
    }
    aheadFailed = false;
    const std::size_t room =
        encoding == Encoding::PerLine ? blockSize : Utf16ToUtf8::maxOutput(blockSize);
    if (buffer.size() - end < room) {
        buffer.resize(end + std::max(room, end)); // doubling keeps long lines linear
    }
    if (encoding == Encoding::PerLine) {
        const std::size_t got = readSome(buffer.data() + end, blockSize);
        end += got;
        sourceDrained = got == 0;
        return got > 0;
    }
    for (;;) {
        const std::size_t got = readSome(raw.data(), blockSize);
        const std::size_t written = got > 0
                                        ? transcoder.convert(raw.data(), got, buffer.data() + end)
                                        : transcoder.finish(buffer.data() + end);
        end += written;
        if (got == 0) {
            sourceDrained = true;
            return written > 0;
        }
        if (written > 0) {
            return true;
        }
    }
}

void TextFileReader::Impl::detectEncoding() {
    while (end < 3 && fill()) {
    }
    auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    if (end >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        begin = 3;
        return;
    }
    std::size_t markSize = 2;
    if (end >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        encoding = Encoding::Utf16LittleEndian;
    } else if (end >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        encoding = Encoding::Utf16BigEndian;
    } else {
        while (end < kUtf16Probe && fill()) {
        }
        bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        encoding = Utf16WithoutMark(bytes, std::min(end, kUtf16Probe));
        markSize = 0;
    }
    if (encoding == Encoding::PerLine) {
        return;
    }
    const bool bigEndian = encoding == Encoding::Utf16BigEndian;
    transcoder.setBigEndian(bigEndian);
    raw.resize(std::max(blockSize, end));
    const std::size_t pending = end - markSize;
    std::memcpy(raw.data(), buffer.data() + markSize, pending);
    buffer.assign(Utf16ToUtf8::maxOutput(std::max(blockSize, pending)), '\0');
    begin = 0;
    end = transcoder.convert(raw.data(), pending, buffer.data());
    if (sourceDrained) {
        end += transcoder.finish(buffer.data() + end);
    }
}

void TextFileReader::Impl::finish() {
    finished = true;
    begin = end = 0;
}

// Hands out [begin, stop) and moves past the line end at stop, if there is one.
std::string_view TextFileReader::Impl::takeLine(std::size_t stop) {
    const std::string_view bytes(buffer.data() + begin, stop - begin);
    if (stop == end) {
        begin = end;
    } else {
        const char lineEnd = buffer[stop];
        begin = stop + 1;
        if (lineEnd == kCarriageReturn) {
            skipLineFeed = true;
        } else if (lineEnd == kEndOfFile) {
            finish();
        }
    }
    return decode(bytes);
}

std::string_view TextFileReader::Impl::decode(std::string_view bytes) {
    if (encoding != Encoding::PerLine) {
        return bytes;
    }
    const std::size_t start = static_cast<std::size_t>(bytes.data() - buffer.data());
    const std::size_t stop = start + bytes.size();
    if (start >= checkedEnd && stop > checkedEnd) {
        checkAhead(start);
    }
    if (stop <= checkedEnd || IsValidUtf8(bytes)) {
        return bytes;
    }
    if (converted.size() < bytes.size() * 3) {
        converted.resize(bytes.size() * 3);
    }
    char* out = converted.data();
    for (const char byte : bytes) {
        const Utf8Bytes& utf8 = kWindows1252ToUtf8[static_cast<unsigned char>(byte)];
        std::memcpy(out, utf8.bytes, 3); // fixed size: cheaper than a variable copy
        out += utf8.size;
    }
    return {converted.data(), static_cast<std::size_t>(out - converted.data())};
}

// Checks the buffer from start on at once, up to its last ASCII byte (a line end is one, and
// none is part of a longer sequence): most files are UTF-8 throughout, and one long check
// costs less than a short one per line. Once it fails, lines are checked one by one until
// the buffer is filled again.
void TextFileReader::Impl::checkAhead(std::size_t start) {
    if (aheadFailed) {
        return;
    }
    std::size_t stop = end;
    while (stop > start && static_cast<unsigned char>(buffer[stop - 1]) >= 0x80) {
        --stop;
    }
    if (!IsValidUtf8(std::string_view(buffer.data() + start, stop - start))) {
        aheadFailed = true;
        return;
    }
    checkedEnd = stop;
}

TextFileReader::TextFileReader(const QString& path, qsizetype blockSize)
    : fImpl(std::make_unique<Impl>(path, blockSize)) {}

TextFileReader::~TextFileReader() = default;

bool TextFileReader::atEnd() {
    Impl& d = *fImpl;
    if (d.finished) {
        return true;
    }
    if (d.begin == d.end && !d.fill()) {
        d.finish();
        return true;
    }
    if (d.skipLineFeed) {
        d.skipLineFeed = false;
        if (d.buffer[d.begin] == kLineFeed && ++d.begin == d.end && !d.fill()) {
            d.finish();
            return true;
        }
    }
    if (d.buffer[d.begin] == kEndOfFile) {
        d.finish();
        return true;
    }
    return false;
}

bool TextFileReader::readLine(std::string_view& line) {
    if (atEnd()) {
        return false;
    }
    Impl& d = *fImpl;
    std::size_t searched = 0; // bytes of this line already searched for its end
    for (;;) {
        const std::size_t stop = FindLineBreak(d.buffer.data(), d.begin + searched, d.end);
        if (stop < d.end) {
            line = d.takeLine(stop);
            return true;
        }
        searched = d.end - d.begin;
        if (!d.fill()) {
            line = d.takeLine(d.end); // the last line, without a line end
            return true;
        }
    }
}

qint64 TextFileReader::bytesConsumed() const {
    const Impl& d = *fImpl;
    if (d.finished) {
        return std::max(d.size, d.rawBytesRead);
    }
    if (d.encoding != Encoding::PerLine) {
        return d.rawBytesRead;
    }
    return d.rawBytesRead - static_cast<qint64>(d.end - d.begin);
}

qint64 TextFileReader::fileSize() const {
    return fImpl->size;
}

} // namespace tabulix::platform
