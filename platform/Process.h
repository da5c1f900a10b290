#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace tabulix::platform {

struct ProgramStart {
    bool started = false;
    QString errorText; // the reason in Spanish when not started
};

// Starts a program with normal priority, in the caller's current folder and
// environment, in a session of its own, its standard input the null device. Without
// wait it runs detached and outlives us; with wait the call blocks without a time
// limit until the program ends. A program name without a folder ("/", on Windows also
// "\\" or a drive letter) is looked up in PATH (on Windows with the suffixes of PATHEXT).
ProgramStart StartProgram(const QString& program, const QStringList& arguments, bool wait);

// The same for a command line, split as a shell splits it: blanks separate the
// words, double quotes group them (a doubled quote inside quotes is one quote).
ProgramStart StartCommandLine(const QString& commandLine, bool wait);

// Why a QProcess failed, in Spanish: its own errorString() is the process
// library's English text.
QString ProcessErrorText(const QProcess& process);

} // namespace tabulix::platform
