#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tabulix::test {

// What the command-line converter did, run as the user runs it.
struct ConverterRun {
    int exitCode = -1; // -1 when it crashed or did not end within a minute
    QString out;
    QString err;
};

// This process's environment with the locale (LC_ALL and LANG) set to locale.
QProcessEnvironment EnvironmentWithLocale(const char* locale);

// Whether a conversion or the window can be run in locale. On Windows the decimal mark and
// the order of dates come from the user's regional settings, which a test cannot change: only
// a locale that agrees with them can; the others are named on the output as left out.
bool LocaleCanBeSet(const char* locale);

ConverterRun
RunConverter(const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace tabulix::test
