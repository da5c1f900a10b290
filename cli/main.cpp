// tabulix-convert: the conversion of the windowed program, from the command line.
#include "cli/CommandLine.h"
#include "cli/ProgressBar.h"
#include "engine/CsvConversion.h"
#include "environment/ekEntornoFunc.h"
#include "environment/ekEntornoVar.h"
#include "platform/Console.h"
#include "platform/Error.h"
#include "platform/FileWrite.h"
#include "platform/IniFile.h"
#include "platform/Runtime.h"
#include "platform/Shell.h"
#include "platform/SpanishText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <new>

using namespace tabulix;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// How long the desktop's opener gets to say that nothing can open the workbook.
constexpr int kOpenVerdictMs = 3000;

QString DefaultConfigPath() {
    return ConfigFilePath(QCoreApplication::applicationDirPath());
}

platform::TIniFile OpenConfig(const cli::CommandLine& command) {
    const QString configPath = command.configPath.value_or(DefaultConfigPath());
    if (command.configPath && QFileInfo(configPath).isDir())
        throw Error(
            QStringLiteral("«%1» es una carpeta, no un fichero de configuración.").arg(configPath));
    if (command.configPath && !QFileInfo::exists(configPath))
        throw Error(QStringLiteral("No existe el fichero de configuración «%1».").arg(configPath));
    platform::TIniFile config(configPath);
    // A pipe, a device or a huge file is refused before anything reads it.
    config.CheckUsable();
    return config;
}

// The header's columns, one a line: position, whether the conversion would take
// it as things stand, and the name.
int ListColumns(const cli::CommandLine& command) {
    platform::TIniFile config = OpenConfig(command);
    const ConversionSettings settings(config);
    const CsvColumnChoice choice = ChooseCsvColumns(command.job, settings);
    std::vector<bool> ticked(size_t(choice.captions.size()), false);
    for (const int column : choice.chosen)
        ticked[size_t(column)] = true;
    platform::PrintLine(
        stdout, QStringLiteral("Columnas de «%1» ([x]: se convertiría):").arg(choice.csvPath));
    for (qsizetype i = 0; i < choice.captions.size(); ++i)
        platform::PrintLine(stdout, QStringLiteral("%1[%2] %3")
                                        .arg(QStringLiteral("#%1").arg(i + 1), -6)
                                        .arg(QChar(ticked[size_t(i)] ? u'x' : u' '))
                                        .arg(choice.captions[i]));
    return 0;
}

int Convert(const cli::CommandLine& command) {
    platform::TIniFile config = OpenConfig(command);
    // Config.ini is read here, before the work starts; the work sees only the plan.
    const ConversionPlan plan = PlanConversion(command.job, ConversionSettings(config));

    const bool showProgress = !command.quiet && platform::IsTerminal(stderr);
    ConversionOutcome outcome;
    {
        cli::ProgressBar bar(stderr, showProgress);
        outcome = RunConversion(plan, [&bar](double share) {
            if (platform::Interrupted())
                throw Error(QStringLiteral("Conversión interrumpida."));
            bar.show(share);
        });
    }

    // Warnings are shown also with -q: they tell of data the workbook does not hold as meant.
    const QString warnings = DescribeWarnings(outcome.warnings, WarningAudience::waConverter);
    if (!warnings.isEmpty())
        for (const QString& line : warnings.split(u'\n'))
            platform::PrintLine(stderr, QStringLiteral("Aviso: ") + line);
    if (!command.quiet)
        platform::PrintLine(
            stderr,
            QStringLiteral("Libro escrito: %1 (%2 de datos).")
                .arg(outcome.outputPath, platform::Counted(outcome.dataRows, QStringLiteral("fila"),
                                                           QStringLiteral("filas"))));
    if (command.open && !platform::OpenDocumentQuietly(outcome.outputPath, kOpenVerdictMs))
        platform::PrintLine(
            stderr, QStringLiteral("Aviso: el libro se ha escrito, pero no se ha encontrado "
                                   "ningún programa que lo abra (se ha intentado con "
                                   "xdg-open). Ábralo usted: %1")
                        .arg(outcome.outputPath));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    tabulix::platform::PrepareRuntime();
    QCoreApplication app(argc, argv);
    platform::CatchInterrupts();

    cli::CommandLine command;
    try {
        command = cli::ParseCommandLine(app.arguments().mid(1));
    } catch (const cli::UsageError& error) {
        platform::PrintLine(stderr,
                            QStringLiteral("tabulix-convert: %1\nPruebe «tabulix-convert --help».")
                                .arg(error.message));
        return kExitUsage;
    }

    try {
        switch (command.action) {
        case cli::CommandLine::Action::Help:
            platform::PrintLine(stdout, cli::UsageText().chopped(1)); // its last line end is ours
            return 0;
        case cli::CommandLine::Action::Version:
            platform::PrintLine(
                stdout, QStringLiteral("tabulix-convert %1")
                            .arg(ReadVersionString(QStringLiteral("FileVersion"),
                                                   QCoreApplication::applicationFilePath())));
            return 0;
        case cli::CommandLine::Action::Convert:
            return Convert(command);
        case cli::CommandLine::Action::ListColumns:
            return ListColumns(command);
        }
    } catch (const Error& error) {
        platform::PrintLine(stderr, QStringLiteral("tabulix-convert: %1").arg(error.message()));
    } catch (const std::bad_alloc&) {
        platform::PrintLine(stderr,
                            QStringLiteral("tabulix-convert: no hay memoria suficiente para la "
                                           "conversión."));
    } catch (...) {
        // Caught so that the stack unwinds and the half-written workbook is removed;
        // an exception nobody catches may end the program without unwinding.
        platform::PrintLine(stderr, QStringLiteral("tabulix-convert: error interno inesperado."));
    }
    return kExitFailure;
}
