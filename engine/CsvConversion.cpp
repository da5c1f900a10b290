#include "engine/CsvConversion.h"

#include "engine/CsvColumns.h"
#include "engine/CsvDataRows.h"
#include "engine/CsvSplit.h"
#include "engine/DataTable.h"
#include "engine/RowSources.h"
#include "engine/SheetLimits.h"
#include "engine/SumColumns.h"
#include "engine/WorkbookWriter.h"
#include "platform/Error.h"
#include "platform/FileChecks.h"

#include <QDir>
#include <QFileInfo>
#include <QMultiHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace tabulix {

namespace {

// Names listed in a message about an unknown column: enough to spot a typo.
constexpr qsizetype kListedNames = 40;

QString Quoted(const QString& text) {
    return QStringLiteral("«%1»").arg(text);
}

QString ChosenCsvPath(const ConversionJob& job, const ConversionSettings& settings) {
    const QString path = job.csvPath ? CsvFileName(*job.csvPath) : settings.ReadCsvPath();
    if (path.isEmpty())
        throw Error(QStringLiteral("No se ha indicado el fichero CSV que convertir."));
    if (const QString problem = CsvFileProblem(path); !problem.isEmpty())
        throw Error(problem);
    return path;
}

QString ListOfNames(const QStringList& captions) {
    QStringList names;
    for (qsizetype i = 0; i < captions.size() && i < kListedNames; ++i)
        names.append(QStringLiteral("#%1 %2").arg(i + 1).arg(Quoted(captions[i])));
    if (captions.size() > kListedNames)
        names.append(QStringLiteral("y %1 más").arg(captions.size() - kListedNames));
    return names.join(QStringLiteral(", "));
}

// Names are compared as Config.ini compares its keys, without letter case; a name
// the header holds twice chooses both columns, as a remembered tick would. "#3"
// names the third column when no column is called so.
std::vector<int> NamedColumns(const QStringList& captions, const QStringList& names) {
    QMultiHash<QString, int> positions;
    for (qsizetype i = 0; i < captions.size(); ++i)
        positions.insert(platform::TIniFile::ComparableName(captions[i]), int(i));
    static const QRegularExpression kPosition(QStringLiteral("^#([0-9]+)$"));
    std::vector<int> chosen;
    std::vector<bool> taken(size_t(captions.size()), false);
    for (const QString& name : names) {
        QList<int> found = positions.values(platform::TIniFile::ComparableName(name));
        std::sort(found.begin(), found.end());
        if (found.isEmpty()) {
            const QRegularExpressionMatch position = kPosition.match(name.trimmed());
            bool ok = false;
            const qsizetype number = position.hasMatch() ? position.captured(1).toLongLong(&ok) : 0;
            if (ok && number >= 1 && number <= captions.size())
                found.append(int(number - 1));
            else if (position.hasMatch())
                throw Error(QStringLiteral("No hay columna %1: el fichero CSV tiene %2.")
                                .arg(name.trimmed())
                                .arg(captions.size() == 1
                                         ? QStringLiteral("una sola columna")
                                         : QStringLiteral("%1 columnas").arg(captions.size())));
        }
        if (found.isEmpty())
            throw Error(QStringLiteral("El fichero CSV no tiene ninguna columna %1. Sus columnas "
                                       "son: %2.")
                            .arg(Quoted(name), ListOfNames(captions)));
        for (const int column : found) {
            if (taken[size_t(column)])
                throw Error(QStringLiteral("La columna %1 se ha elegido dos veces en --columns.")
                                .arg(Quoted(captions[column])));
            taken[size_t(column)] = true;
            chosen.push_back(column);
        }
    }
    return chosen;
}

std::vector<int> ChosenColumns(const ConversionJob& job, const ConversionSettings& settings,
                               const QStringList& captions) {
    if (job.columns)
        return NamedColumns(captions, *job.columns);
    std::vector<int> chosen;
    const QList<bool> ticks =
        job.allColumns ? QList<bool>(captions.size(), true) : settings.ReadTicks(captions);
    for (qsizetype i = 0; i < ticks.size(); ++i)
        if (ticks[i])
            chosen.push_back(int(i));
    return chosen;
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
    QString output = job.outputPath.value_or(DefaultWorkbookPath(csvPath));
    if (job.outputPath && QFileInfo(output).isDir())
        output =
            QDir(output).filePath(QFileInfo(csvPath).completeBaseName() + QStringLiteral(".xlsx"));
    if (IsTheCsvFile(output, csvPath))
        throw Error(QStringLiteral("El libro de Excel no puede sustituir al fichero CSV «%1».")
                        .arg(csvPath));
    // The user protected it; replacing it by a rename would go round that.
    if (platform::IsReadOnlyFile(output))
        throw Error(QStringLiteral("«%1» es de solo lectura: no se sustituye. Quítele la "
                                   "protección o elija otro nombre con -o.")
                        .arg(output));
    return output;
}

// The fields the window's table would have, so sums find the same columns; a
// clash is told in the converter's words, with its way out.
std::vector<DataField> SheetFields(const QStringList& sheetCaptions,
                                   const std::vector<int>& chosen) {
    try {
        return DefineFields(sheetCaptions);
    } catch (const FieldNameError& error) {
        if (error.kind == FieldNameError::Kind::fkNoName)
            throw Error(QStringLiteral("La columna #%1 no tiene nombre en la cabecera del fichero "
                                       "y no se puede convertir. Elija las columnas con "
                                       "--columns sin ella.")
                            .arg(chosen[size_t(error.column)] + 1));
        throw Error(QStringLiteral("Las columnas %1 y %2 no se pueden convertir juntas: las dos "
                                   "dan el nombre de campo «%3», por el que los sumatorios "
                                   "nombran las columnas. Elija las columnas con --columns "
                                   "dejando fuera una de las dos (se pueden nombrar por su "
                                   "posición, como #1).")
                        .arg(Quoted(error.first), Quoted(error.second), error.fieldName));
    }
}

QStringList SheetCaptions(const CsvColumnChoice& choice) {
    QStringList captions;
    captions.reserve(qsizetype(choice.chosen.size()));
    for (const int column : choice.chosen)
        captions.append(choice.captions[column]);
    return captions;
}

DecimalMarkRule ChosenDecimalMarks(const ConversionJob& job, const ConversionSettings& settings) {
    if (job.decimalText)
        return {ParseDecimalMarkText(*job.decimalText), SystemDecimalMark()};
    return settings.ReadDecimalMarkRule();
}

DateRule ChosenDateRule(const ConversionJob& job, const ConversionSettings& settings) {
    if (job.datesText)
        return {ParseDatesAsText(*job.datesText), SystemDateOrder()};
    return settings.ReadDateRule();
}

} // namespace

QString DefaultWorkbookPath(const QString& csvPath) {
    // The folder part is kept as the user wrote it (relative stays relative).
    const QFileInfo csv(csvPath);
    const QString folder = csvPath.left(csvPath.size() - csv.fileName().size());
    return folder + csv.completeBaseName() + QStringLiteral(".xlsx");
}

CsvColumnChoice ChooseCsvColumns(const ConversionJob& job, const ConversionSettings& settings) {
    CsvColumnChoice choice;
    choice.csvPath = ChosenCsvPath(job, settings);
    choice.separator = CsvSeparatorFromText(job.separatorText.value_or(settings.ReadSeparator()));
    choice.captions = ReadCsvHeader(choice.csvPath, choice.separator);
    if (choice.captions.isEmpty()) {
        if (QFileInfo(choice.csvPath).size() == 0)
            throw Error(QStringLiteral("No hay nada que convertir: el fichero CSV «%1» está "
                                       "vacío.")
                            .arg(choice.csvPath));
        throw Error(QStringLiteral("No hay nada que convertir: la primera línea del fichero CSV "
                                   "«%1», la cabecera con los nombres de las columnas, está "
                                   "vacía.")
                        .arg(choice.csvPath));
    }
    choice.chosen = ChosenColumns(job, settings, choice.captions);
    return choice;
}

ConversionPlan PlanConversion(const ConversionJob& job, const ConversionSettings& settings) {
    ConversionPlan plan;
    plan.columns = ChooseCsvColumns(job, settings);
    const CsvColumnChoice& choice = plan.columns;
    if (choice.chosen.empty())
        throw Error(QStringLiteral("No hay nada que convertir: no se ha elegido ninguna columna "
                                   "del fichero (ninguna está marcada en la sección [Columnas] "
                                   "de «%1»). Use --all-columns para convertirlas todas o "
                                   "--columns para elegirlas.")
                        .arg(QDir::toNativeSeparators(settings.fileName())));
    plan.decimalMarks = ChosenDecimalMarks(job, settings);
    plan.dates = ChosenDateRule(job, settings);
    const std::vector<SumDefinition> sums = settings.ReadSums();

    // A header too wide for a sheet is refused before its names are worked out.
    CheckSheetColumnCount(qint64(choice.chosen.size()) + qint64(sums.size()));
    plan.sums = ResolveSums(sums, SheetFields(SheetCaptions(choice), choice.chosen));
    plan.outputPath = ChosenOutputPath(job, choice.csvPath);
    return plan;
}

namespace {

// How the converted columns' values are read.
struct ColumnReadings {
    std::vector<DecimalMark> marks;
    DateColumns dates;
    bool operator==(const ColumnReadings&) const = default;
};

// Thrown from the end of the rows when the whole file reads its columns otherwise
// than its first rows did: the workbook written meanwhile is abandoned.
struct ReadingsOverturned {};

} // namespace

ConversionOutcome RunConversion(const ConversionPlan& plan,
                                const std::function<void(double)>& progress) {
    const CsvColumnChoice& choice = plan.columns;
    const QString& csvPath = choice.csvPath;
    const char32_t separator = choice.separator;
    const QStringList sheetCaptions = SheetCaptions(choice);
    const std::vector<int> fieldOfColumn =
        FieldsOfSheetColumns(choice.chosen, int(choice.captions.size()));
    const int fieldCount = int(choice.chosen.size());
    const auto checkCancel = [&progress] {
        if (progress)
            progress(0.0);
    };
    // The votes of the columns not converted, read in a pass of their own only when the
    // converted ones tell no mark, and then once: they come from the whole file.
    std::optional<DecimalMarkVotes> others;
    // notes, when given, receives the warnings of the readings chosen.
    const auto readingsOf = [&](const RowEvidence& evidence, DataWarnings* notes) {
        const bool needsOthers = evidence.votes.needsOtherColumns(plan.decimalMarks);
        if (needsOthers && !others)
            others = ScanOtherColumns(csvPath, separator, fieldOfColumn, checkCancel);
        ColumnReadings readings;
        readings.marks = evidence.votes.resolve(plan.decimalMarks, separator, sheetCaptions,
                                                notes ? &notes->decimalMarks : nullptr,
                                                needsOthers ? &*others : nullptr);
        readings.dates =
            evidence.dates.resolve(plan.dates, sheetCaptions, notes ? &notes->dateOrders : nullptr);
        return readings;
    };
    const auto write = [&](const ColumnReadings& readings, std::optional<qint64> rowCount,
                           auto&& prepare) {
        CsvFileRowSource rows(csvPath, separator, choice.captions, choice.chosen, readings.marks,
                              rowCount, readings.dates);
        prepare(rows);
        return WriteWorkbook(plan.outputPath, rows, plan.sums, progress);
    };

    ConversionOutcome outcome;
    outcome.outputPath = plan.outputPath;
    // Each column's decimal mark and dates are told by all of its values, but a large
    // file is read once: its first rows choose how to read the columns, the writing
    // gathers the whole file's evidence, and only when that reads a column otherwise
    // is the file written again. A file no longer than those rows is read whole first,
    // which also refuses one too long for a sheet before anything is written.
    const DataRowsScan first = ScanDataRows(csvPath, separator, fieldOfColumn, fieldCount,
                                            checkCancel, kRowsReadBeforeWriting);
    CheckSheetRowCount(first.rows);
    outcome.warnings.separator = FindLikelySeparator(csvPath, separator);
    WorkbookReport report;
    if (first.wholeFile) {
        outcome.warnings.add(first.warnings);
        report = write(readingsOf(first.evidence, &outcome.warnings), first.rows,
                       [](CsvFileRowSource&) {});
    } else {
        const ColumnReadings guess = readingsOf(first.evidence, nullptr);
        RowEvidence evidence{size_t(fieldCount)};
        DataWarnings notes;
        ColumnReadings whole;
        try {
            report = write(guess, std::nullopt, [&](CsvFileRowSource& rows) {
                rows.gatherEvidence(evidence, [&] {
                    rows.addWarnings(notes);
                    whole = readingsOf(evidence, &notes);
                    if (!(whole == guess))
                        throw ReadingsOverturned{};
                });
            });
        } catch (const ReadingsOverturned&) {
            report = write(whole, std::nullopt, [](CsvFileRowSource&) {});
        }
        outcome.warnings.add(notes);
    }
    outcome.dataRows = report.dataRows;
    outcome.cutCells = report.cutCells;
    outcome.warnings.add(report.warnings);
    return outcome;
}

} // namespace tabulix
