#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace tabulix::platform {

// Facts about the machine that the environment records. None of them throws: an
// unknown fact is an empty text (or 0), so no machine can keep the program from starting.

// The machine's unique id: on Linux the first line of the first readable machine-id file,
// on Windows the registry's MachineGuid (HKLM\SOFTWARE\Microsoft\Cryptography).
// The lists of files are not default arguments: GCC gives QStringLiteral's lambdas
// in default arguments of different functions one type, so one list stood for both.
QString ReadMachineId();
QString ReadMachineId(const QStringList& files);

// The system's product id: on Linux from os-release, "ID-VERSION_ID" (for example
// debian-12), ID alone when there is no VERSION_ID, empty when the first readable file
// has no ID; on Windows the registry's ProductId under
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion. The lists of files are read the
// Linux way on every system.
QString ReadOsProductId();
QString ReadOsProductId(const QStringList& files);

struct KernelVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
};

// The numbers at the start of a kernel release such as "6.1.0-18-amd64" (6, 1, 0) or a
// Windows version such as "10.0.19045" (10, 0, 19045); numbers that are missing are 0.
KernelVersion ParseKernelRelease(const QString& release);
KernelVersion RunningKernelVersion();

// The user's locale for one category of the environment ("LC_NUMERIC", "LC_TIME"): LC_ALL,
// else that category, else LANG, else C, as the system finds it on Unix. Looked up at each
// call, unlike QLocale::system(), which keeps its first finding: a conversion follows the
// environment it runs in. On Windows the user's regional settings (QLocale::system()).
QLocale EnvironmentLocale(const char* category);

// The NetBIOS computer name on Windows; on Linux the host name cut to its 15 characters.
QString ComputerName();

// True when the system runs 64-bit programs: this is a 64-bit build or the CPU is 64-bit.
bool IsOperatingSystem64Bit();

} // namespace tabulix::platform
