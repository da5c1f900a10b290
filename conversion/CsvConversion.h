#pragma once

#include "conversion/ConversionSettings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tabulix {

// One conversion of a CSV file into a workbook, as the command-line converter
// asks for it. Anything not given comes from Config.ini as the window would take it.
struct ConversionJob {
    std::optional<QString> csvPath;       // default: "Fichero"/"Ruta"
    std::optional<QString> separatorText; // default: "Fichero"/"Separador"
    std::optional<QStringList> columns;   // default: the ticks of "Columnas"
    bool allColumns = false;
    std::optional<QString> outputPath; // default: the CSV's path with extension .xlsx
};

struct ConversionOutcome {
    QString outputPath;
    qint64 dataRows = 0;
    qint64 cutCells = 0;
};

// Runs the job; throws tabulix::Error with a Spanish message on any failure, in
// which case no output file is left behind. Config.ini is only read.
ConversionOutcome ConvertCsv(const ConversionJob& job, const ConversionSettings& settings,
                             const std::function<void(double)>& progress = {});

// The default output for a CSV path: the same folder and name, extension .xlsx.
QString DefaultWorkbookPath(const QString& csvPath);

} // namespace tabulix
