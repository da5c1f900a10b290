#include "conversion/CsvConversion.h"

#include "conversion/CsvColumns.h"
#include "conversion/CsvSplit.h"
#include "conversion/DataTable.h"
#include "conversion/RowSources.h"
#include "conversion/SheetLimits.h"
#include "conversion/SumColumns.h"
#include "conversion/WorkbookWriter.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <QMultiHash>

namespace tabulix {

namespace {

QString ChosenCsvPath(const ConversionJob& job, const ConversionSettings& settings) {
    const QString path = CsvFileName(job.csvPath.value_or(settings.ReadPath()));
    if (path.isEmpty())
        throw Error(QStringLiteral("No se ha indicado el fichero CSV que convertir."));
    if (FileNotFound(path))
        throw Error(QStringLiteral("No existe el fichero CSV «%1».").arg(path));
    return path;
}

// Names are compared as Config.ini compares its keys, without letter case; a name
// the header holds twice ticks both columns, as a remembered tick would.
QList<bool> TicksOfNamedColumns(const QStringList& captions, const QStringList& names) {
    // Header positions by name as Config.ini compares keys; a name may stand twice.
    QMultiHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < captions.size(); ++i)
        positions.insert(platform::TIniFile::ComparableName(captions[i]), i);
    QList<bool> ticks(captions.size(), false);
    for (const QString& name : names) {
        const QList<qsizetype> found = positions.values(platform::TIniFile::ComparableName(name));
        if (found.isEmpty())
            throw Error(QStringLiteral("El fichero CSV no tiene ninguna columna «%1».").arg(name));
        for (const qsizetype i : found)
            ticks[i] = true;
    }
    return ticks;
}

QList<bool> ChosenTicks(const ConversionJob& job, const ConversionSettings& settings,
                        const QStringList& captions) {
    if (job.allColumns)
        return QList<bool>(captions.size(), true);
    if (job.columns)
        return TicksOfNamedColumns(captions, *job.columns);
    return settings.ReadTicks(captions);
}

// The same path, or an existing output that is the CSV reached through a symbolic
// link (to the file or to a folder on the way).
bool IsTheCsvFile(const QString& output, const QString& csvPath) {
    const QFileInfo outputFile(output);
    const QFileInfo csvFile(csvPath);
    if (outputFile.absoluteFilePath() == csvFile.absoluteFilePath())
        return true;
    return outputFile.exists() && outputFile.canonicalFilePath() == csvFile.canonicalFilePath();
}

QString ChosenOutputPath(const ConversionJob& job, const QString& csvPath) {
    const QString output = job.outputPath.value_or(DefaultWorkbookPath(csvPath));
    if (IsTheCsvFile(output, csvPath))
        throw Error(QStringLiteral("El libro de Excel no puede sustituir al fichero CSV «%1».")
                        .arg(csvPath));
    return output;
}

} // namespace

QString DefaultWorkbookPath(const QString& csvPath) {
    // The folder part is kept as the user wrote it (relative stays relative).
    const QFileInfo csv(csvPath);
    const QString folder = csvPath.left(csvPath.size() - csv.fileName().size());
    return folder + csv.completeBaseName() + QStringLiteral(".xlsx");
}

ConversionOutcome ConvertCsv(const ConversionJob& job, const ConversionSettings& settings,
                             const std::function<void(double)>& progress) {
    const QString csvPath = ChosenCsvPath(job, settings);
    const char32_t separator =
        CsvSeparatorFromText(job.separatorText.value_or(settings.ReadSeparator()));
    const QStringList captions = ReadCsvHeader(csvPath, separator);
    const QList<bool> ticks = ChosenTicks(job, settings, captions);

    // A header too wide for a sheet is refused before its names are worked out.
    CheckSheetColumnCount(ticks.count(true) + settings.ReadSumNames().size());
    // The same fields the window's table would have, so sums find the same columns
    // and clashing names fail the same way.
    const std::vector<DataField> fields = DefineFields(captions, ticks);
    const std::vector<SumColumn> sums = ResolveSums(settings, fields);
    if (fields.empty() && sums.empty())
        throw Error(QStringLiteral("No hay nada que convertir: no se ha elegido ninguna columna "
                                   "del fichero y no hay sumatorios."));

    ConversionOutcome outcome;
    outcome.outputPath = ChosenOutputPath(job, csvPath);
    CsvFileRowSource rows(csvPath, separator, captions, ticks);
    const WorkbookReport report = WriteWorkbook(outcome.outputPath, rows, sums, progress);
    outcome.dataRows = report.dataRows;
    outcome.cutCells = report.cutCells;
    return outcome;
}

} // namespace tabulix
