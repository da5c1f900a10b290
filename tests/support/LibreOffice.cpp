/*
 * Finds LibreOffice on PATH and runs it headless to turn workbooks into CSV files. Each run gets
 * its own profile folder. LC_ALL is set to C.UTF-8 over the inherited environment, so the
 * machine's locale settings do not change what is written.
 */
#include "support/LibreOffice.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace tabulix::test {

QString LibreOfficeProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

bool ConvertWithLibreOffice(const QStringList& workbooks, const QString& outFolder,
                            const QString& profileFolder, const QString& filterOptions) {
    QProcess office;
    office.setProgram(LibreOfficeProgram());
    // The profile folder goes as a file URL. The filter name and its options are joined by a
    // colon. The workbooks follow all the options.
    office.setArguments(
        QStringList{QStringLiteral("-env:UserInstallation=") +
                        QUrl::fromLocalFile(profileFolder).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                    QStringLiteral("csv:Text - txt - csv (StarCalc):") + filterOptions,
                    QStringLiteral("--outdir"), outFolder} +
        workbooks);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    office.setProcessEnvironment(environment);
    office.start();
    // Only whether the process ended within 300 seconds is returned; its exit code is not looked
    // at. A program that could not start also gives false.
    return office.waitForFinished(300000);
}

} // namespace tabulix::test
