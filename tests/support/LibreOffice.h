#pragma once

#include <QString>
#include <QStringList>

namespace tabulix::test {

// LibreOffice's program, or empty where it is not installed (it is no build
// dependency: the tests that use it skip without it).
QString LibreOfficeProgram();

// Has LibreOffice, headless and in the C locale with a profile of its own in
// profileFolder, write each workbook as a CSV file into outFolder, with the CSV
// filter's options (separator, quote, encoding... as "44,34,76,1"). False when it did
// not end within five minutes.
bool ConvertWithLibreOffice(const QStringList& workbooks, const QString& outFolder,
                            const QString& profileFolder, const QString& filterOptions);

} // namespace tabulix::test
