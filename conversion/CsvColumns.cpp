/*
 * Reads the header line of a CSV file into captions and pairs each caption with the tick the
 * settings remember for it. Paths are taken from the text of a file box, trimmed.
 */
#include "conversion/CsvColumns.h"

#include "conversion/CsvSplit.h"
#include "platform/TextFileReader.h"

#include <QFileInfo>

namespace tabulix {

bool FileNotFound(const QString& fileBoxText) {
    // Empty text counts as missing without asking the file system, and a folder also counts as
    // missing.
    return fileBoxText.isEmpty() || !QFileInfo(fileBoxText).isFile();
}

QString CsvFileName(const QString& fileBoxText) {
    return fileBoxText.trimmed();
}

QStringList ReadCsvHeader(const QString& path, char32_t separator) {
    platform::TextFileReader reader(path);
    std::string_view line;
    // An empty file yields no captions.
    if (!reader.readLine(line))
        return {};
    CsvSplitter splitter(separator);
    QStringList captions;
    for (const std::string_view field : splitter.split(line))
        captions.append(FieldText(field));
    return captions;
}

bool ColumnList::anyTicked() const {
    return ticks.contains(true);
}

QStringList ColumnList::tickedCaptions() const {
    QStringList ticked;
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (ticks.value(i))
            ticked.append(captions[i]);
    return ticked;
}

ColumnList ReadColumnList(const QString& path, char32_t separator,
                          const ConversionSettings& settings) {
    ColumnList columns;
    columns.captions = ReadCsvHeader(path, separator);
    columns.ticks = settings.ReadTicks(columns.captions);
    return columns;
}

} // namespace tabulix
