/*
 * Reads the file's lines and splits each into a record with CsvSplitter. When a line ends inside
 * an open quotation, the following lines are joined to it with line feeds until the quotation
 * closes. If the file ends first, the record falls back to its first line alone, and the joined
 * lines after it are replayed by readLine before the file is asked again.
 */
#include "engine/CsvRecords.h"

#include <algorithm>

namespace tabulix {

CsvRecords::CsvRecords(const QString& path, char32_t separator)
    : fReader(path), fSplitter(separator), fFields(&fSplitter.split({})) {}

bool CsvRecords::readLine(std::string_view& line, qint64& number) {
    // Replayed lines go first; their numbers continue from fReplayNumber, while file lines count
    // on from fFileLines.
    if (fReplayLinesLeft > 0) {
        // The last replayed line has no line feed after it, so its end is the buffer's size.
        const size_t end = std::min(fReplay.find('\n', fReplayAt), fReplay.size());
        line = std::string_view(fReplay).substr(fReplayAt, end - fReplayAt);
        fReplayAt = end + 1;
        --fReplayLinesLeft;
        number = fReplayNumber++;
        return true;
    }
    if (!fReader.readLine(line))
        return false;
    number = ++fFileLines;
    return true;
}

bool CsvRecords::next() {
    std::string_view line;
    if (!readLine(line, fLineNumber))
        return false;
    fFields = &fSplitter.split(line);
    fText = line;
    if (!fSplitter.endsInOpenQuotation())
        return true;

    // A line break inside quotes: the field goes on in the next line.
    fJoined.assign(line);
    for (;;) {
        std::string_view more;
        qint64 number = 0;
        if (!readLine(more, number)) {
            fallBackToFirstLine();
            return true;
        }
        fJoined += '\n';
        fJoined.append(more);
        if (!fSplitter.quotationOpenAfter(more))
            break;
    }
    // The whole joined record is split again, because quotationOpenAfter reused the splitter's
    // buffers.
    fFields = &fSplitter.split(fJoined);
    fText = fJoined;
    return true;
}

void CsvRecords::fallBackToFirstLine() {
    const size_t firstEnd = fJoined.find('\n');
    fFirstLine.assign(fJoined, 0, firstEnd);
    // The joined lines after the first are read again; the file itself is at its end.
    fReplayLinesLeft = qint64(std::count(fJoined.begin(), fJoined.end(), '\n'));
    fReplay.swap(fJoined);
    fReplayAt = firstEnd + 1;
    fReplayNumber = fLineNumber + 1;
    fFields = &fSplitter.split(fFirstLine);
    fText = fFirstLine;
}

double CsvRecords::progress() const {
    const qint64 size = fReader.fileSize();
    // An empty file counts as fully read.
    return size > 0 ? std::min(1.0, double(fReader.bytesConsumed()) / double(size)) : 1.0;
}

} // namespace tabulix
