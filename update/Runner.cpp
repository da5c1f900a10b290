/*
 * Carries out the runner's work in stages: parse the command line, poll until the program has
 * exited, check the downloaded setup, then run it silently and wait. Each stage that fails logs
 * why and returns its own exit code. Every step is appended to a log in the runner's folder and
 * echoed to standard error.
 */
#include "update/Runner.h"

#include "platform/Error.h"
#include "platform/Process.h"
#include "platform/Processes.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cstdio>

namespace tabulix {
namespace {

const QString kSilentSwitch = QStringLiteral("/SILENT-SETUP");
const QString kInstallPathKey = QStringLiteral("-InstallPath=");
const QString kExeKey = QStringLiteral("Exe=");
const QString kExeSetupKey = QStringLiteral("ExeSetup=");

// A bare file name: nothing that could point outside the folder it is looked for in.
bool isBareFileName(const QString& name) {
    // Rejects empty names, "." and "..", either slash and NUL, so "..\x.exe" or "sub/x.exe" fail.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

// Matches key only as a prefix of the argument at next and then steps past it: "Exe=a.exe" with
// "Exe=" gives "a.exe". A missing optional key returns empty and leaves next where it was.
QString takeValue(const QStringList& arguments, qsizetype& next, const QString& key,
                  bool required) {
    if (next >= arguments.size() || !arguments[next].startsWith(key)) {
        if (required)
            throw Error(QStringLiteral("Falta el argumento «%1»").arg(key + QStringLiteral("...")));
        return QString();
    }
    return arguments[next++].mid(key.size());
}

class RunnerLog {
public:
    explicit RunnerLog(const QString& folder)
        : fFile(QDir(folder).filePath(QStringLiteral("Runner.log"))) {
        // A log that cannot be opened is not an error; add then writes to standard error only.
        fFile.open(QIODevice::Append | QIODevice::Text);
    }
    void add(const QString& text) {
        const QByteArray line =
            (QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) +
             QStringLiteral("  == ") + text + QLatin1Char('\n'))
                .toUtf8();
        if (fFile.isOpen()) {
            fFile.write(line);
            // Flushed per line so the log keeps every step even if the process is ended abruptly.
            fFile.flush();
        }
        std::fputs(line.constData(), stderr);
    }

private:
    QFile fFile;
};

} // namespace

QString RunnerUsage() {
    return QStringLiteral("Uso: Runner_temp.exe /SILENT-SETUP [-InstallPath=carpeta] "
                          "Exe=programa ExeSetup=instalador");
}

RunnerArguments ParseRunnerArguments(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.first() != kSilentSwitch)
        throw Error(QStringLiteral("El primer argumento debe ser «%1»").arg(kSilentSwitch));
    // The order is fixed: ["/SILENT-SETUP", "ExeSetup=s.exe", "Exe=a.exe"] fails on the missing
    // "Exe=" at position 1.
    qsizetype next = 1;
    RunnerArguments result;
    if (next < arguments.size() && arguments[next].startsWith(kInstallPathKey)) {
        // The prefix was just seen, so required cannot throw here; a blank value such as
        // "-InstallPath=  " is refused next.
        result.installPath = takeValue(arguments, next, kInstallPathKey, true);
        if (result.installPath.trimmed().isEmpty())
            throw Error(QStringLiteral("«%1» no indica ninguna carpeta").arg(kInstallPathKey));
    }
    result.exe = takeValue(arguments, next, kExeKey, true);
    result.exeSetup = takeValue(arguments, next, kExeSetupKey, true);
    if (next < arguments.size())
        throw Error(QStringLiteral("Argumento no esperado: «%1»").arg(arguments[next]));
    // Checked after parsing so both names are known to be bare before either is joined to folder.
    if (!isBareFileName(result.exe))
        throw Error(QStringLiteral("«%1» no es un nombre de programa válido").arg(result.exe));
    if (!isBareFileName(result.exeSetup))
        throw Error(
            QStringLiteral("«%1» no es un nombre de instalador válido").arg(result.exeSetup));
    return result;
}

int RunRunner(const QStringList& arguments, const QString& folder, RunnerTiming timing) {
    RunnerLog log(folder);
    // Logged before parsing, so a refused command line is recorded as it came.
    log.add(QStringLiteral("Inicio: ") + arguments.join(QLatin1Char(' ')));
    RunnerArguments parsed;
    try {
        parsed = ParseRunnerArguments(arguments);
    } catch (const Error& error) {
        log.add(QStringLiteral("Línea de órdenes rechazada: ") + error.message());
        log.add(RunnerUsage());
        return 2;
    }

    const QString program = QDir(folder).filePath(parsed.exe);
    // Polls every pollMs until the program has ended or the deadline passes; with the defaults,
    // about 600 polls over two minutes.
    QDeadlineTimer deadline(timing.programExitMs);
    while (platform::IsProgramRunning(program)) {
        if (deadline.hasExpired()) {
            log.add(QStringLiteral("«%1» sigue en marcha; no se instala nada").arg(program));
            return 3;
        }
        QThread::msleep(timing.pollMs);
    }
    log.add(QStringLiteral("«%1» ha terminado").arg(parsed.exe));

    const QString setup =
        QDir(folder).filePath(QStringLiteral("download-files/") + parsed.exeSetup);
    const QFileInfo setupInfo(setup);
    // A missing or non-executable setup fails here with code 4.
    if (!setupInfo.isFile() || !setupInfo.isExecutable()) {
        log.add(QStringLiteral("El instalador «%1» no existe o no es ejecutable").arg(setup));
        return 4;
    }

    QStringList setupArguments{QStringLiteral("/SILENT")};
    if (!parsed.installPath.isEmpty())
        setupArguments.append(QStringLiteral("/DIR=") + parsed.installPath);
    log.add(QStringLiteral("Ejecutando: ") + setup + QLatin1Char(' ') +
            setupArguments.join(QLatin1Char(' ')));
    QProcess process;
    process.setProgram(setupInfo.absoluteFilePath());
    process.setArguments(setupArguments);
    // Null input keeps the setup from waiting on the console; its output goes to the runner's own
    // channels.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // -1 waits for the start without a time limit.
    if (!process.waitForStarted(-1)) {
        log.add(QStringLiteral("No se ha podido iniciar el instalador: ") +
                platform::ProcessErrorText(process));
        return 5;
    }
    if (!process.waitForFinished(timing.setupMs)) {
        log.add(QStringLiteral("El instalador no ha terminado a tiempo; sigue en marcha"));
        return 5;
    }
    // A crash and a nonzero exit code both count as failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        log.add(QStringLiteral("El instalador ha fallado (código %1)").arg(process.exitCode()));
        return 5;
    }
    log.add(QStringLiteral("Instalación terminada"));
    return 0;
}

} // namespace tabulix
