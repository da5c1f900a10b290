// Fuzzes TextFileReader: the lines read, with block sizes small enough that marks,
// line ends and characters fall across block boundaries, must equal those of a
// plain whole-file model of the same decoding rules.
#include "FuzzTargets.h"
#include "FuzzTempFile.h"
#include "platform/TextFileReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using tabulix::platform::TextFileReader;

// Windows-1252 bytes 0x80 to 0x9F as the code page defines them; the five it
// leaves undefined stand for themselves.
constexpr char16_t kWindows1252From80[32] = {
    u'€', u'\x81', u'‚',    u'ƒ', u'„',    u'…',    u'†', u'‡',    u'ˆ', u'‰', u'Š',
    u'‹', u'Œ',    u'\x8D', u'Ž', u'\x8F', u'\x90', u'‘', u'’',    u'“', u'”', u'•',
    u'–', u'—',    u'˜',    u'™', u'š',    u'›',    u'œ', u'\x9D', u'ž', u'Ÿ'};

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Well-formed UTF-8, checked on its own here rather than through the library's
// IsValidUtf8, which the reader under test uses.
bool IsWellFormedUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Bytes after the lead, and the smallest value not written shorter.
        const std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        const char32_t smallest = more == 3 ? 0x10000 : more == 2 ? 0x800 : 0x80;
        if (more == 0 || lead > 0xF7 || text.size() - i <= more) {
            return false;
        }
        char32_t c = lead & (0x3F >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (next & 0x3F);
        }
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(text, byte >= 0x80 && byte <= 0x9F ? kWindows1252From80[byte - 0x80] : byte);
    }
    return text;
}

// Each unpaired surrogate and an odd last byte are one U+FFFD each.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string text;
    char32_t pendingHigh = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        const char32_t unit = bigEndian ? (first << 8) | second : (second << 8) | first;
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (pendingHigh != 0) {
            if (low) {
                AppendUtf8(text, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh = 0;
                continue;
            }
            AppendUtf8(text, kReplacement);
            pendingHigh = 0;
        }
        if (high) {
            pendingHigh = unit;
        } else {
            AppendUtf8(text, low ? kReplacement : unit);
        }
    }
    if (pendingHigh != 0) {
        AppendUtf8(text, kReplacement);
    }
    if (i < bytes.size()) {
        AppendUtf8(text, kReplacement);
    }
    return text;
}

// UTF-16 without a mark: NUL in every other byte of the first line, looked at
// within the file's first 512 bytes. 0 for none, 1 for LE, 2 for BE.
int Utf16WithoutMark(std::string_view file) {
    const std::string_view probe = file.substr(0, 512);
    bool little = true;
    bool big = true;
    std::size_t units = 0;
    for (std::size_t i = 0; i + 1 < probe.size(); i += 2) {
        const char a = probe[i];
        const char b = probe[i + 1];
        const bool endLittle = b == 0 && (a == '\n' || a == '\r');
        const bool endBig = a == 0 && (b == '\n' || b == '\r');
        if ((little && endLittle) || (big && endBig)) {
            little = little && endLittle;
            big = big && endBig;
            break;
        }
        little = little && b == 0 && a != 0;
        big = big && a == 0 && b != 0;
        if (!little && !big)
            return 0;
        ++units;
    }
    if (units == 0)
        return 0;
    return little ? 1 : big ? 2 : 0;
}

// The whole file decoded at once: marks first, then Ctrl-Z, then line ends, then
// (unless UTF-16) each line on its own.
std::vector<std::string> ExpectedLines(std::string_view file) {
    std::string text;
    bool perLine = true;
    if (file.starts_with("\xEF\xBB\xBF")) {
        text = file.substr(3);
    } else if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) {
        text = Utf16ToUtf8(file.substr(2), file[0] == '\xFE');
        perLine = false;
    } else if (const int utf16 = Utf16WithoutMark(file); utf16 != 0) {
        text = Utf16ToUtf8(file, utf16 == 2);
        perLine = false;
    } else {
        text = file;
    }
    text = text.substr(0, text.find('\x1A'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = text.find_first_of("\r\n", start);
        const std::string_view line = std::string_view(text).substr(start, stop - start);
        lines.push_back(perLine && !IsWellFormedUtf8(line) ? Windows1252ToUtf8(line)
                                                           : std::string(line));
        if (stop == std::string::npos) {
            break;
        }
        const bool crlf = text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n';
        start = stop + (crlf ? 2 : 1);
    }
    return lines;
}

// Inputs are never longer than this (scripts/fuzz.sh passes it as -max_len): as a
// block size, it reads a file in one block, as the program's own block size does
// nearly every real file's lines, without allocating and clearing 256 KiB a run.
constexpr qsizetype kWholeFileBlock = 4096;

// The first byte chooses how to read: its low six bits a block size of 1 to 64
// bytes (with the top bit, one block for the whole file), bit 6 whether atEnd() is
// asked before each line as the data loader does. The rest is the file.
int FuzzTextFileReader(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t options = data[0];
    const qsizetype blockSize = (options & 0x80) ? kWholeFileBlock : (options & 0x3F) + 1;
    const bool askAtEnd = (options & 0x40) != 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

    TextFileReader reader(tabulix::fuzz::FuzzTempFile::Instance().write(data + 1, size - 1),
                          blockSize);
    TABULIX_FUZZ_CHECK_EQ(reader.fileSize(), static_cast<qint64>(file.size()));
    std::vector<std::string> lines;
    qint64 consumed = 0;
    std::string_view line;
    for (;;) {
        if (askAtEnd) {
            const bool atEnd = reader.atEnd();
            TABULIX_FUZZ_CHECK_EQ(reader.atEnd(), atEnd); // asking again changes nothing
            TABULIX_FUZZ_CHECK_EQ(reader.readLine(line), !atEnd);
            if (atEnd) {
                break;
            }
        } else if (!reader.readLine(line)) {
            break;
        }
        TABULIX_FUZZ_CHECK(IsWellFormedUtf8(line));
        lines.emplace_back(line);
        const qint64 now = reader.bytesConsumed();
        TABULIX_FUZZ_CHECK(now >= consumed && now <= reader.fileSize());
        consumed = now;
    }
    TABULIX_FUZZ_CHECK(reader.atEnd());
    TABULIX_FUZZ_CHECK(!reader.readLine(line));
    TABULIX_FUZZ_CHECK_EQ(reader.bytesConsumed(), reader.fileSize());
    TABULIX_FUZZ_CHECK_EQ(lines, ExpectedLines(file));
    return 0;
}

} // namespace

TABULIX_FUZZ_TARGET(TextFileReader, FuzzTextFileReader);
