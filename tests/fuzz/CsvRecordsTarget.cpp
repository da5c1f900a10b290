// Fuzzes the assembly of records from lines: quoted fields spanning lines, and the
// fall-back of a quotation left open at the end of the file. The reader's
// incremental look at each new line is held against a model that splits every
// joined text again from its start.
#include "FuzzTargets.h"
#include "FuzzTempFile.h"
#include "engine/CsvRecords.h"
#include "engine/CsvSplit.h"
#include "platform/TextFileReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using tabulix::CsvRecords;
using tabulix::CsvSplitter;
using tabulix::platform::TextFileReader;

struct Record {
    long long line = 0;
    std::vector<std::string> fields;
    bool operator==(const Record&) const = default;
};

std::vector<std::string> Fields(CsvSplitter& splitter, std::string_view text) {
    std::vector<std::string> fields;
    for (const std::string_view field : splitter.split(text))
        fields.emplace_back(field);
    return fields;
}

// Line i starts a record; while its quotation is open the next line is joined and
// the whole text split again. Open at the end of the file: line i alone.
std::vector<Record> ModelRecords(const std::vector<std::string>& lines, char32_t separator) {
    CsvSplitter splitter(separator);
    std::vector<Record> records;
    std::size_t i = 0;
    while (i < lines.size()) {
        std::string text = lines[i];
        std::size_t last = i;
        splitter.split(text);
        bool open = splitter.endsInOpenQuotation();
        while (open && last + 1 < lines.size()) {
            text += '\n';
            text += lines[++last];
            splitter.split(text);
            open = splitter.endsInOpenQuotation();
        }
        if (open) {
            records.push_back({static_cast<long long>(i + 1), Fields(splitter, lines[i])});
            ++i;
        } else {
            records.push_back({static_cast<long long>(i + 1), Fields(splitter, text)});
            i = last + 1;
        }
    }
    return records;
}

// The first byte chooses the separator: ";" when odd, "," when even; the rest is the file.
int FuzzCsvRecords(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const char32_t separator = (data[0] & 1) ? U';' : U',';
    const QString path = tabulix::fuzz::FuzzTempFile::Instance().write(data + 1, size - 1);

    std::vector<std::string> lines;
    {
        TextFileReader reader(path, 4096);
        std::string_view line;
        while (reader.readLine(line))
            lines.emplace_back(line);
    }
    std::vector<Record> records;
    CsvRecords reader(path, separator);
    while (reader.next()) {
        Record record{reader.lineNumber(), {}};
        for (const std::string_view field : reader.fields())
            record.fields.emplace_back(field);
        records.push_back(record);
    }
    const std::vector<Record> expected = ModelRecords(lines, separator);
    TABULIX_FUZZ_CHECK_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        TABULIX_FUZZ_CHECK_EQ(records[i].line, expected[i].line);
        TABULIX_FUZZ_CHECK_EQ(records[i].fields, expected[i].fields);
    }
    return 0;
}

} // namespace

TABULIX_FUZZ_TARGET(CsvRecords, FuzzCsvRecords);
