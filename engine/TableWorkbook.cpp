/*
 * Writes the loaded table, as it is displayed, into a workbook, and picks a file name for a
 * generated workbook. WriteTableWorkbook checks every row and field number against the table,
 * resolves the sums against the chosen fields in sheet order, and streams the rows through a
 * DataTableRowSource into WriteWorkbook. GeneratedWorkbookPath tries the plain name and then
 * numbered ones, taking the first that is free or can be replaced.
 */
#include "engine/TableWorkbook.h"

#include "engine/RowSources.h"
#include "engine/SumColumns.h"
#include "platform/Error.h"
#include "platform/FileChecks.h"

#include <QDir>
#include <QFileInfo>

namespace tabulix {

namespace {

// Past this many names in use something else is wrong; the plain name then lets
// the write report it.
constexpr int kMaxNumberedNames = 10000;

void CheckTableReferences(const DataTable& table, const std::vector<qint64>& rowOrder,
                          const std::vector<int>& columns) {
    // The numbers are checked before the row source or the workbook is made, so a bad number
    // throws first; the messages count from 1.
    for (const int column : columns)
        if (column < 0 || column >= table.fieldCount())
            throw Error(
                QStringLiteral("La columna %1 no está en la tabla cargada.").arg(column + 1));
    for (const qint64 row : rowOrder)
        if (row < 0 || row >= table.rowCount())
            throw Error(QStringLiteral("La fila %1 no está en la tabla cargada.").arg(row + 1));
}

bool IsOpenInOfficeProgram(const QDir& folder, const QString& name) {
    return QFileInfo::exists(folder.filePath(QStringLiteral(".~lock.") + name + u'#')) ||
           QFileInfo::exists(folder.filePath(QStringLiteral("~$") + name));
}

// A name is free when nothing has it, or when its file can be replaced.
bool CanTakeName(const QDir& folder, const QString& name) {
    const QFileInfo existing(folder.filePath(name));
    // A broken symbolic link does not exist to QFileInfo but still takes the name, so it is not
    // treated as free.
    if (!existing.exists() && !existing.isSymLink())
        return true;
    return existing.isFile() && !platform::IsReadOnlyFile(existing.filePath()) &&
           !IsOpenInOfficeProgram(folder, name);
}

} // namespace

WorkbookReport WriteTableWorkbook(const QString& outputPath, const DataTable& table,
                                  std::vector<qint64> rowOrder, std::vector<int> columns,
                                  const std::vector<SumDefinition>& sums,
                                  const std::function<void(double)>& progress) {
    CheckTableReferences(table, rowOrder, columns);
    std::vector<DataField> sheetFields;
    sheetFields.reserve(columns.size());
    for (const int column : columns)
        sheetFields.push_back(table.fields()[size_t(column)]);
    // The sums are resolved against the copied sheet fields, so their term indexes are sheet
    // columns, not table fields.
    const std::vector<SumColumn> sumColumns = ResolveSums(sums, sheetFields);
    DataTableRowSource source(table, std::move(rowOrder), std::move(columns));
    return WriteWorkbook(outputPath, source, sumColumns, progress);
}

QString GeneratedWorkbookPath(const QString& folder, const QString& csvPath) {
    const QFileInfo csv(csvPath);
    QString base = csv.completeBaseName();
    if (base.isEmpty())
        base = csv.fileName();
    if (base.isEmpty())
        base = QStringLiteral("Libro");
    const QDir dir(folder);
    const QString plain = base + QStringLiteral(".xlsx");
    if (!QFileInfo(folder).isWritable())
        return dir.filePath(plain);
    for (int number = 1; number <= kMaxNumberedNames; ++number) {
        // Number 1 is the plain name, so the second try is "base (2).xlsx".
        const QString name =
            number == 1 ? plain : QStringLiteral("%1 (%2).xlsx").arg(base).arg(number);
        if (CanTakeName(dir, name))
            return dir.filePath(name);
    }
    return dir.filePath(plain);
}

} // namespace tabulix
