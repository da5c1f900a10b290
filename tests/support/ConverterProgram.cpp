#include "support/ConverterProgram.h"

#include <QLocale>
#include <QProcess>

#include <iostream>

namespace tabulix::test {

QProcessEnvironment EnvironmentWithLocale(const char* locale) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    return environment;
}

bool LocaleCanBeSet(const char* locale) {
#ifdef Q_OS_WIN
    const QLocale wanted(QString::fromLatin1(locale));
    const QLocale user = QLocale::system();
    // What a conversion takes from the locale: the decimal mark, and whether dates give the
    // day or the month first (the formats' spelling differs between Windows and CLDR).
    const auto dayFirst = [](const QLocale& l) {
        const QString format = l.dateFormat(QLocale::ShortFormat);
        return format.indexOf(u'd') < format.indexOf(u'M');
    };
    if (wanted.decimalPoint() == user.decimalPoint() && dayFirst(wanted) == dayFirst(user))
        return true;
    std::cout << "[ OMITIDO  ] locale " << locale
              << ": Windows takes it from the user's regional settings\n";
    return false;
#else
    Q_UNUSED(locale);
    return true;
#endif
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
