// Fuzzes how a cell's text is stored in the sheet's XML: entities and escapes that
// keep the XML valid and the text exact, and the cut to Excel's limit of a cell.
#include "FuzzTargets.h"
#include "platform/Error.h"
#include "platform/Utf8.h"
#include "xlsx/XlsxWriter.h"

#include <string>
#include <string_view>

namespace {

using tabulix::platform::EncodeUtf8;
using tabulix::platform::IsValidUtf8;
using tabulix::xlsx::XlsxSheet;

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What an XML parser reads from a text element: the three entities we write.
// Returns false on anything XML 1.0 refuses in a text element.
bool DecodeXml(std::string_view stored, std::string& text) {
    for (size_t i = 0; i < stored.size(); ++i) {
        const auto c = static_cast<unsigned char>(stored[i]);
        if (c == '<' || c == '>' || (c < 0x20 && c != '\t' && c != '\n'))
            return false;
        if (c != '&') {
            text += char(c);
            continue;
        }
        const std::string_view rest = stored.substr(i);
        for (const auto& [entity, character] :
             {std::pair{std::string_view("&amp;"), '&'}, {"&lt;", '<'}, {"&gt;", '>'}}) {
            if (rest.starts_with(entity)) {
                text += character;
                i += entity.size() - 1;
                break;
            }
            if (entity == "&gt;")
                return false;
        }
    }
    return true;
}

// What Excel reads from a stored text: each _xHHHH_, left to right, is U+HHHH.
std::string Decode(std::string_view stored) {
    std::string text;
    for (size_t i = 0; i < stored.size();) {
        if (stored[i] == '_' && i + 7 <= stored.size() &&
            (stored[i + 1] == 'x' || stored[i + 1] == 'X') && stored[i + 6] == '_') {
            int value = 0;
            bool hex = true;
            for (size_t k = i + 2; k < i + 6 && hex; ++k) {
                const int digit = HexValue(stored[k]);
                hex = digit >= 0;
                value = value * 16 + digit;
            }
            if (hex) {
                char bytes[4];
                text.append(bytes, EncodeUtf8(char32_t(value), bytes));
                i += 7;
                continue;
            }
        }
        text += stored[i++];
    }
    return text;
}

// Excel's measure of a cell: UTF-16 units, two for a character past U+FFFF.
size_t Utf16Units(std::string_view utf8) {
    size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// An odd first byte repeats the rest until it passes a cell's limit, so that the
// cut is reached with short inputs.
int FuzzCellText(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1 && !text.empty()) {
        const std::string piece = text;
        while (text.size() <= size_t(XlsxSheet::kMaxTextLength) + 8)
            text += piece;
    }

    std::string stored = "kept:";
    bool cut = false;
    try {
        cut = XlsxSheet::AppendStoredText(text, stored, 0, 0);
    } catch (const tabulix::Error&) {
        TABULIX_FUZZ_CHECK(!IsValidUtf8(text));
        return 0;
    }
    TABULIX_FUZZ_CHECK(IsValidUtf8(text));
    // What was in the buffer before stays.
    TABULIX_FUZZ_CHECK(std::string_view(stored).starts_with("kept:"));
    stored.erase(0, 5);

    TABULIX_FUZZ_CHECK(IsValidUtf8(stored));
    TABULIX_FUZZ_CHECK(stored.find("\xEF\xBF\xBE") == std::string::npos);
    TABULIX_FUZZ_CHECK(stored.find("\xEF\xBF\xBF") == std::string::npos);
    std::string parsed;
    TABULIX_FUZZ_CHECK(DecodeXml(stored, parsed));

    const std::string read = Decode(parsed);
    TABULIX_FUZZ_CHECK(Utf16Units(read) <= size_t(XlsxSheet::kMaxTextLength));
    if (!cut) {
        TABULIX_FUZZ_CHECK_EQ(read, text);
    } else {
        // A cut keeps a whole-character beginning of the text.
        TABULIX_FUZZ_CHECK(read.size() < text.size());
        TABULIX_FUZZ_CHECK_EQ(text.substr(0, read.size()), read);
        TABULIX_FUZZ_CHECK(IsValidUtf8(read));
    }
    return 0;
}

} // namespace

TABULIX_FUZZ_TARGET(CellText, FuzzCellText);
