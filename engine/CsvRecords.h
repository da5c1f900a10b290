#pragma once

#include "engine/CsvSplit.h"
#include "platform/TextFileReader.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix {

// The records of a CSV file, each split into fields: a record is a line, or several
// when a quoted field holds line breaks (they are joined with a line feed, which
// the field keeps). When a quotation is still open at the end of the file, its
// first line falls back to the rule of a single line (the unclosed quotation takes
// the rest of that line) and the lines after it are read again as records of their
// own, so that a stray mark never swallows the file.
class CsvRecords {
public:
    // Throws tabulix::Error when the file cannot be opened.
    CsvRecords(const QString& path, char32_t separator);

    // Moves to the next record; false when there is none. Throws tabulix::Error on a
    // read error.
    bool next();
    // The current record's fields and text; views valid until the next call.
    const std::vector<std::string_view>& fields() const { return *fFields; }
    std::string_view text() const { return fText; }
    // The positions, in order, of the current record's quoted fields.
    const std::vector<std::size_t>& quotedFields() const { return fSplitter.quotedFields(); }
    // The 1-based line number of the current record's first line (the header is 1).
    qint64 lineNumber() const { return fLineNumber; }
    // Share of the file read so far, 0 to 1.
    double progress() const;

private:
    bool readLine(std::string_view& line, qint64& number);
    void fallBackToFirstLine();

    platform::TextFileReader fReader;
    CsvSplitter fSplitter;
    const std::vector<std::string_view>* fFields;
    std::string_view fText;
    qint64 fLineNumber = 0;
    qint64 fFileLines = 0; // lines taken from the file so far
    // A record being joined, line after line, while its quotation is open.
    std::string fJoined;
    // Lines to be read again after a fall-back, separated by line feeds.
    std::string fReplay;
    size_t fReplayAt = 0;
    qint64 fReplayLinesLeft = 0;
    qint64 fReplayNumber = 0; // the line number of the next replayed line
    std::string fFirstLine;   // the record of a fall-back
};

} // namespace tabulix
