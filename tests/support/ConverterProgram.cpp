#include "support/ConverterProgram.h"

#include <QProcess>

namespace tabulix::test {

QProcessEnvironment EnvironmentWithLocale(const char* locale) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    return environment;
}

ConverterRun RunConverter(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProgram(QStringLiteral(TABULIX_BINARY_DIR "/tabulix-convert"));
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.start();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            // UTF-8 when not on a console, on Windows as on Linux, whose CRLF line ends
            // are read as the LF they stand for.
            QString::fromUtf8(process.readAllStandardOutput())
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
            QString::fromUtf8(process.readAllStandardError())
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))};
}

} // namespace tabulix::test
