#include "platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tabulix::platform {
namespace {

QString quoted(const QString& text) {
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// The executable's path, or the Spanish reason why there is none. Resolved here so
// the user reads a clear message instead of the process library's English text.
ProgramStart resolveProgram(const QString& program, QString& resolved) {
    // A path, not a name to look up: any separator of the system ("\\" too on Windows) or
    // a drive letter.
    if (QDir::fromNativeSeparators(program).contains(QLatin1Char('/')) ||
        QFileInfo(program).isAbsolute()) {
        const QFileInfo info(program);
        if (!info.exists())
            return {false, QStringLiteral("No se encuentra el programa ") + quoted(program)};
        if (!info.isFile() || !info.isExecutable())
            return {false, QStringLiteral("El fichero ") + quoted(program) +
                               QStringLiteral(" no es un programa que se pueda ejecutar")};
        resolved = info.absoluteFilePath();
        return {true, QString()};
    }
    resolved = QStandardPaths::findExecutable(program);
    if (resolved.isEmpty())
        return {false, QStringLiteral("No se encuentra el programa ") + quoted(program)};
    return {true, QString()};
}

QString failureText(const QProcess& process, const QString& program) {
    return QStringLiteral("No se ha podido iniciar el programa ") + quoted(program) +
           QStringLiteral(": ") + ProcessErrorText(process);
}

} // namespace

QString ProcessErrorText(const QProcess& process) {
    switch (process.error()) {
    case QProcess::FailedToStart:
        return QStringLiteral("el sistema no lo ha podido poner en marcha (puede que no exista, "
                              "no sea ejecutable o falte permiso)");
    case QProcess::Crashed:
        return QStringLiteral("ha terminado de forma anormal");
    case QProcess::Timedout:
        return QStringLiteral("se ha agotado el tiempo de espera");
    case QProcess::WriteError:
        return QStringLiteral("no se ha podido escribir en su entrada");
    case QProcess::ReadError:
        return QStringLiteral("no se ha podido leer su salida");
    case QProcess::UnknownError:
        break;
    }
    return QStringLiteral("error desconocido");
}

ProgramStart StartProgram(const QString& program, const QStringList& arguments, bool wait) {
    if (program.trimmed().isEmpty())
        return {false, QStringLiteral("No se ha indicado ningún programa")};
    QString resolved;
    if (ProgramStart found = resolveProgram(program, resolved); !found.started)
        return found;

    QProcess process;
    process.setProgram(resolved);
    process.setArguments(arguments);
    // A program that reads its input must not wait for us forever.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!wait) {
        if (!process.startDetached())
            return {false, failureText(process, program)};
        return {true, QString()};
    }
    // Its output goes where ours goes, so a talkative program never fills a pipe.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return {false, failureText(process, program)};
    process.waitForFinished(-1);
    return {true, QString()};
}

ProgramStart StartCommandLine(const QString& commandLine, bool wait) {
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return {false, QStringLiteral("No se ha indicado ningún programa")};
    const QString program = words.takeFirst();
    return StartProgram(program, words, wait);
}

} // namespace tabulix::platform
