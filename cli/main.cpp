// tabulix-convert: the conversion of the windowed program, from the command line.
#include "cli/CommandLine.h"
#include "cli/ProgressBar.h"
#include "conversion/CsvConversion.h"
#include "environment/ekEntornoFunc.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <new>
#include <unistd.h>

using namespace tabulix;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) {
    gInterrupted = true;
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Ctrl-C and kill end the work through the normal failure path, which removes the
// half-written workbook, instead of leaving it behind.
void CatchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

QString DefaultConfigPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Config.ini"));
}

int Convert(const cli::CommandLine& command) {
    const QString configPath = command.configPath.value_or(DefaultConfigPath());
    if (command.configPath && !QFileInfo(configPath).isFile())
        throw Error(QStringLiteral("No existe el fichero de configuración «%1».").arg(configPath));
    platform::TIniFile config(configPath);
    const ConversionSettings settings(config);

    const bool showProgress = !command.quiet && isatty(fileno(stderr));
    ConversionOutcome outcome;
    {
        cli::ProgressBar bar(stderr, showProgress);
        outcome = ConvertCsv(command.job, settings, [&bar](double share) {
            if (gInterrupted)
                throw Error(QStringLiteral("Conversión interrumpida."));
            bar.show(share);
        });
    }

    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    if (outcome.cutCells > 0)
        Print(stderr, QStringLiteral("Aviso: %1 celdas pasaban de 32.767 caracteres, lo máximo "
                                     "que admite una celda de Excel, y se han recortado.")
                          .arg(spanish.toString(outcome.cutCells)));
    if (!command.quiet)
        Print(stderr, QStringLiteral("Libro escrito: %1 (%2 filas de datos).")
                          .arg(outcome.outputPath, spanish.toString(outcome.dataRows)));
    if (command.open && !platform::OpenDocument(outcome.outputPath))
        Print(stderr, QStringLiteral("Aviso: el libro se ha escrito, pero no se ha podido abrir "
                                     "con la aplicación predeterminada."));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CatchInterrupts();

    cli::CommandLine command;
    try {
        command = cli::ParseCommandLine(app.arguments().mid(1));
    } catch (const cli::UsageError& error) {
        Print(stderr, QStringLiteral("tabulix-convert: %1\nPruebe «tabulix-convert --help».")
                          .arg(error.message));
        return kExitUsage;
    }

    try {
        switch (command.action) {
        case cli::CommandLine::Action::Help:
            std::fputs(cli::UsageText().toLocal8Bit().constData(), stdout);
            return 0;
        case cli::CommandLine::Action::Version:
            Print(stdout, QStringLiteral("tabulix-convert %1")
                              .arg(ReadVersionString(QStringLiteral("FileVersion"),
                                                     QCoreApplication::applicationFilePath())));
            return 0;
        case cli::CommandLine::Action::Convert:
            return Convert(command);
        }
    } catch (const Error& error) {
        Print(stderr, QStringLiteral("tabulix-convert: %1").arg(error.message()));
    } catch (const std::bad_alloc&) {
        Print(stderr, QStringLiteral("tabulix-convert: no hay memoria suficiente para la "
                                     "conversión."));
    } catch (...) {
        // Caught so that the stack unwinds and the half-written workbook is removed;
        // an exception nobody catches may end the program without unwinding.
        Print(stderr, QStringLiteral("tabulix-convert: error interno inesperado."));
    }
    return kExitFailure;
}
