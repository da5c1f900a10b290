#include "engine/CsvSplit.h"

#include "platform/Utf8.h"

#include <QStringDecoder>

#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabulix {
namespace {

constexpr char kQuote = '"';
// Used when the separator text gives no single character, so that every split has one.
constexpr char32_t kFallbackSeparator = U',';

// The first byte c in [from, end), or end. Fields are short, so the first step
// mostly finds the byte; a plain memchr costs more in its call and set-up than
// it saves. The bytes past the last whole step go one by one: never beyond end.
const char* FindByte(const char* from, const char* end, char c) {
    const char* p = from;
#if defined(__SSE2__)
    const __m128i target = _mm_set1_epi8(c);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const auto mask =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, target)));
            mask != 0) {
            return p + std::countr_zero(mask);
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == c) {
            return p;
        }
    }
    return end;
}

// "TAB" without regard to the letter case of A to Z (and of nothing else).
bool IsTabWord(const QString& text) {
    static constexpr char16_t kWord[] = u"TAB";
    if (text.size() != 3) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const char16_t c = text[i].unicode();
        if (c != kWord[i] && c != kWord[i] + (u'a' - u'A')) {
            return false;
        }
    }
    return true;
}

// The text's one character; a surrogate pair is one character, a lone surrogate none.
std::optional<char32_t> SingleCharacter(const QString& text) {
    if (text.size() == 1 && !text[0].isSurrogate()) {
        return text[0].unicode();
    }
    if (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(text[0], text[1]);
    }
    return std::nullopt;
}

} // namespace

char32_t CsvSeparatorFromText(const QString& text) {
    if (IsTabWord(text)) {
        return U'\t';
    }
    return SingleCharacter(text).value_or(kFallbackSeparator);
}

QString ValidateSeparatorText(const QString& text) {
    if (text.isEmpty() || IsTabWord(text) || SingleCharacter(text)) {
        return {};
    }
    return QStringLiteral("Separador no permitido");
}

CsvSplitter::CsvSplitter(char32_t separator)
    : fSeparator(platform::IsUnicodeScalar(separator) ? separator : kFallbackSeparator) {
    char bytes[4];
    fSeparatorUtf8.assign(bytes, platform::EncodeUtf8(fSeparator, bytes));
}

const std::vector<std::string_view>& CsvSplitter::split(std::string_view line) {
    fFields.clear();
    fQuoted.clear();
    fScratchUsed = 0;
    fOpenAtEnd = false;
    if (fSeparatorUtf8.size() == 1) {
        splitOnByte(line, fSeparatorUtf8[0]);
        return fFields;
    }
    std::size_t position = 0;
    while (position < line.size()) {
        position = line[position] == kQuote ? readQuotedField(line, position)
                                            : readPlainField(line, position);
        if (separatorAt(line, position)) {
            position += fSeparatorUtf8.size();
            if (position == line.size()) {
                // A line ending in the separator ends in an empty field.
                fFields.emplace_back(line.data() + position, 0);
            }
        }
        // Otherwise text follows a closing mark directly and starts a field of its own.
    }
    return fFields;
}

// The loop of split() for the common one-byte separators, all in one place so
// that a field costs a search and a store, not a chain of calls. Where the SSE2
// instructions are, one compare finds every separator in 16 bytes: a row's short
// fields then cost a bit each rather than a search each.
void CsvSplitter::splitOnByte(std::string_view line, char separator) {
    const char* const text = line.data();
    const char* const end = text + line.size();
    const char* p = text; // where the field being read starts
#if defined(__SSE2__)
    const __m128i separators = _mm_set1_epi8(separator);
    // The next bytes to look at: every separator between p and here has ended its field.
    const char* step = text;
    while (line.size() >= 16 && step < end) {
        if (step == p && *p == kQuote) {
            p = text + readQuotedField(line, static_cast<std::size_t>(p - text));
            if (p < end && *p == separator && ++p == end) {
                fFields.emplace_back(end, 0);
            }
            step = p;
            continue;
        }
        // The line's last bytes are looked at in the 16 that end it, those already seen left out.
        const char* const base = end - step >= 16 ? step : end - 16;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
        auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separators))) &
                     (~0u << (step - base));
        const char* next = base + 16;
        for (; stops != 0; stops &= stops - 1) {
            const char* const stop = base + std::countr_zero(stops);
            fFields.emplace_back(p, static_cast<std::size_t>(stop - p));
            p = stop + 1;
            if (p == end) {
                // A line ending in the separator ends in an empty field.
                fFields.emplace_back(end, 0);
                break;
            }
            if (*p == kQuote) {
                // A quotation mark opens a field only at its start; elsewhere it is text.
                next = p;
                break;
            }
        }
        step = next;
    }
    if (p < end && step >= end && *p != kQuote) {
        // The last field, whose bytes hold no separator.
        fFields.emplace_back(p, static_cast<std::size_t>(end - p));
        return;
    }
#endif
    while (p < end) {
        if (*p == kQuote) {
            p = text + readQuotedField(line, static_cast<std::size_t>(p - text));
        } else {
            const char* const stop = FindByte(p, end, separator);
            fFields.emplace_back(p, static_cast<std::size_t>(stop - p));
            p = stop;
        }
        if (p < end && *p == separator && ++p == end) {
            // A line ending in the separator ends in an empty field.
            fFields.emplace_back(end, 0);
        }
        // Otherwise text follows a closing mark directly and starts a field of its own.
    }
}

std::size_t CsvSplitter::readPlainField(std::string_view line, std::size_t start) {
    const std::size_t end = findSeparator(line, start);
    fFields.emplace_back(line.data() + start, end - start);
    return end;
}

std::size_t CsvSplitter::readQuotedField(std::string_view line, std::size_t openingMark) {
    const char* const text = line.data();
    const std::size_t size = line.size();
    std::size_t from = openingMark + 1; // start of the text not yet taken into the field
    bool collapsed = false;             // the field has had a doubled mark: it lives in fScratch
    const std::size_t scratchStart = fScratchUsed;
    fQuoted.push_back(fFields.size());
    for (;;) {
        const std::size_t mark =
            static_cast<std::size_t>(FindByte(text + from, text + size, kQuote) - text);
        const bool doubled = mark + 1 < size && text[mark + 1] == kQuote;
        if (!doubled) {
            // A closing mark, or none: an unclosed quotation takes the rest of the line.
            if (!collapsed) {
                fFields.emplace_back(text + from, mark - from);
            } else {
                std::memcpy(fScratch.data() + fScratchUsed, text + from, mark - from);
                fScratchUsed += mark - from;
                fFields.emplace_back(fScratch.data() + scratchStart, fScratchUsed - scratchStart);
            }
            if (mark >= size) {
                fOpenAtEnd = true;
                return size;
            }
            return mark + 1;
        }
        if (fScratch.size() < size) {
            // Only before the line's first collapsed field, as the collapsed text of
            // a line is never longer than the line.
            fScratch.resize(size);
        }
        collapsed = true;
        const std::size_t taken = mark + 1 - from; // the text and one mark of the pair
        std::memcpy(fScratch.data() + fScratchUsed, text + from, taken);
        fScratchUsed += taken;
        from = mark + 2;
    }
}

bool CsvSplitter::quotationOpenAfter(std::string_view line) {
    // Inside the quotation: pairs of marks stand for one, a single mark closes it.
    std::size_t from = 0;
    for (;;) {
        const std::size_t mark = static_cast<std::size_t>(
            FindByte(line.data() + from, line.data() + line.size(), kQuote) - line.data());
        if (mark >= line.size())
            return true;
        if (mark + 1 < line.size() && line[mark + 1] == kQuote) {
            from = mark + 2;
            continue;
        }
        // What follows the closing mark splits as a line of its own would.
        split(line.substr(mark + 1));
        return fOpenAtEnd;
    }
}

std::size_t CsvSplitter::findSeparator(std::string_view line, std::size_t from) const {
    // Lines are UTF-8, so a match of the whole byte sequence is a whole character.
    const std::size_t hit = line.find(fSeparatorUtf8, from);
    return hit == std::string_view::npos ? line.size() : hit;
}

bool CsvSplitter::separatorAt(std::string_view line, std::size_t position) const {
    return line.compare(position, fSeparatorUtf8.size(), fSeparatorUtf8) == 0;
}

QString FieldText(std::string_view utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QStringList SplitCsvLine(const QString& line, char32_t separator) {
    const QByteArray utf8 = line.toUtf8();
    CsvSplitter splitter(separator);
    QStringList fields;
    for (const std::string_view field :
         splitter.split({utf8.constData(), static_cast<std::size_t>(utf8.size())})) {
        fields.append(FieldText(field));
    }
    return fields;
}

} // namespace tabulix
