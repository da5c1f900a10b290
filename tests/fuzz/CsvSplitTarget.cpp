// Fuzzes the CSV reading path: a file decoded by TextFileReader, every line split
// by one CsvSplitter reused from line to line, as the data loader does.
#include "FuzzTargets.h"
#include "FuzzTempFile.h"
#include "engine/CsvSplit.h"
#include "platform/TextFileReader.h"
#include "platform/Utf8.h"

#include <QString>
#include <QStringDecoder>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tabulix::CsvSplitter;
using tabulix::platform::IsUnicodeScalar;
using tabulix::platform::IsValidUtf8;
using tabulix::platform::TextFileReader;

// The separator that the input's first byte stands for: the ASCII separators a
// user would type stand for themselves (so saved inputs read naturally), any
// other byte picks one of the rest by its value.
char32_t SeparatorFor(uint8_t byte) {
    switch (byte) {
    case ',':
    case ';':
    case '\t':
    case '|':
    case ' ':
    case '"': // the quotation mark itself, which a user may type too
        return byte;
    default:
        break;
    }
    static constexpr char32_t kOthers[] = {
        U'ñ',     U'€', U'😀', U'\u00A0', U'a',
        0xD800,   // no Unicode character: the splitter falls back to ","
        0x110000, // the same
    };
    return kOthers[byte % std::size(kOthers)];
}

std::string Utf8Of(char32_t c) {
    char bytes[4];
    return {bytes, tabulix::platform::EncodeUtf8(c, bytes)};
}

// The quoting rules one character at a time, to hold the splitter's faster
// search and its scratch buffer against.
std::vector<std::string> ModelSplit(std::string_view line, std::string_view separator) {
    std::vector<std::string> fields;
    const auto separatorAt = [&](std::size_t at) { return line.substr(at).starts_with(separator); };
    std::size_t i = 0;
    while (i < line.size()) {
        std::string field;
        if (line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i];
            }
        } else {
            for (; i < line.size() && !separatorAt(i); ++i) {
                field += line[i];
            }
        }
        fields.push_back(field);
        if (i < line.size() && separatorAt(i)) {
            i += separator.size();
            if (i == line.size()) {
                fields.emplace_back();
            }
        }
    }
    return fields;
}

std::string Joined(const std::vector<std::string>& fields, std::string_view separator) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += separator;
        }
        line += fields[i];
    }
    return line;
}

void CheckSplit(CsvSplitter& splitter, std::string_view line, char32_t separator) {
    const std::string separatorUtf8 = Utf8Of(splitter.separator());
    std::vector<std::string> fields;
    for (const std::string_view field : splitter.split(line)) {
        TABULIX_FUZZ_CHECK(IsValidUtf8(field));
        fields.emplace_back(field);
    }
    TABULIX_FUZZ_CHECK_EQ(fields, ModelSplit(line, separatorUtf8));
    if (line.find('"') == std::string_view::npos) {
        TABULIX_FUZZ_CHECK_EQ(Joined(fields, separatorUtf8), std::string(line));
    }

    std::vector<std::string> qtFields;
    // Not QString::fromUtf8, which would drop a U+FEFF at the start of the line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString qtLine =
        decoder(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    for (const QString& field : tabulix::SplitCsvLine(qtLine, separator)) {
        qtFields.push_back(field.toStdString());
    }
    TABULIX_FUZZ_CHECK_EQ(qtFields, fields);
}

// The first byte chooses the separator (see SeparatorFor); the rest is the file.
int FuzzCsvSplit(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const char32_t separator = SeparatorFor(data[0]);
    CsvSplitter splitter(separator);
    TABULIX_FUZZ_CHECK_EQ(splitter.separator(), IsUnicodeScalar(separator) ? separator : U',');

    // One block holds any input the fuzzer makes (its -max_len); the program's 256 KiB
    // would be allocated and cleared every run. The reader's own target shows that
    // the block size changes no line.
    constexpr qsizetype kBlockSize = 4096;
    TextFileReader reader(tabulix::fuzz::FuzzTempFile::Instance().write(data + 1, size - 1),
                          kBlockSize);
    std::string_view line;
    while (reader.readLine(line)) {
        TABULIX_FUZZ_CHECK(IsValidUtf8(line));
        CheckSplit(splitter, line, separator);
    }
    return 0;
}

} // namespace

TABULIX_FUZZ_TARGET(CsvSplit, FuzzCsvSplit);
