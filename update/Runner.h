#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tabulix {

// The runner's command line after its program name, in this order:
//   /SILENT-SETUP [-InstallPath=FOLDER] Exe=PROGRAM ExeSetup=SETUP
// PROGRAM is the file name of the program to wait for and SETUP the file name of the
// downloaded setup, both without a folder.
struct RunnerArguments {
    QString installPath; // empty when not given
    QString exe;
    QString exeSetup;
};

// Throws tabulix::Error with a Spanish message that names what is wrong.
RunnerArguments ParseRunnerArguments(const QStringList& arguments);

// The usage line shown with a refused command line.
QString RunnerUsage();

struct RunnerTiming {
    int programExitMs = 120000; // how long to wait for the program to end
    int pollMs = 200;
    int setupMs = 60 * 60 * 1000; // how long the setup may take
};

// The runner's work. folder is the runner's own folder, which is the program's:
// waits until folder/PROGRAM has ended, then runs folder/download-files/SETUP with
// "/SILENT" (and "/DIR=FOLDER" when an install folder is given) when it is an
// executable file, and waits for it. Every step is appended to folder/Runner.log.
// Returns the process exit code: 0 when the setup ran and ended with 0; 2 for a
// refused command line, 3 when the program did not end in time, 4 when the setup is
// missing or not executable, 5 when the setup failed.
int RunRunner(const QStringList& arguments, const QString& folder, RunnerTiming timing = {});

} // namespace tabulix
