/*
 * Holds the three program-wide records and fills them in one pass at start-up: the executable's
 * paths and versions, the Config.ini location and file, the per-user folders with Settings.ini,
 * and the machine facts. The steps run in a fixed order, so anything that throws, such as a
 * missing FileVersion or an unusable Config.ini, ends the start before any folder is made.
 */
#include "environment/ekEntornoVar.h"

#include "environment/ekEntornoFunc.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemFacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tabulix {

tSoftware Software;
tSystem SystemInfo;
tEntornoVars EntornoVars;

namespace {
// The configuration folder always uses kProduct, while the user data folder uses Software.Title.
const QString kMaker = QStringLiteral("Morvasen");
const QString kProduct = QStringLiteral("Tabulix");
} // namespace

bool IsPackageManaged(const QString& programFolder) {
    return platform::IsSystemPackageFolder(programFolder);
}

QString ConfigFilePath(const QString& programFolder) {
    // A folder the user cannot write (Program Files on Windows) keeps no Config.ini either.
    const QString folder =
        IsPackageManaged(programFolder) || !platform::IsWritableFolder(programFolder)
            ? platform::UserConfigFolder(kMaker, kProduct)
            : programFolder;
    return QDir(folder).filePath(QStringLiteral("Config.ini"));
}

void InitEntorno() {
    InitEntorno(QCoreApplication::applicationFilePath());
}

void InitEntorno(const QString& executablePath) {
    const QFileInfo executable(executablePath);
    // AddBackslash gives Directory a trailing "/", so names can be appended to it; DirExe is the
    // full path of the executable.
    Software.Directory = AddBackslash(executable.absolutePath());
    Software.DirExe = executable.absoluteFilePath();
    // Both reads come before the configuration file, so a version block without FileVersion throws
    // first; a file with no block gives "Sin Versión".
    Software.VerFull = ReadVersionString(QStringLiteral("FileVersion"), Software.DirExe);
    Software.VerUser = ReadVersionString(QStringLiteral("UserVersion"), Software.DirExe);

    Software.PackageManaged = IsPackageManaged(executable.absolutePath());
    Software.DirConfig = ConfigFilePath(executable.absolutePath());
    Software.Config = std::make_unique<platform::TIniFile>(Software.DirConfig);
    // A Config.ini that cannot be used (a pipe, a device, a huge file) ends the start
    // with its reason: going on would show defaults and lose what it may hold.
    Software.Config->CheckUsable();

    // Unchecked: a folder that cannot be made shows up where something is written to it.
    if (Software.PackageManaged)
        QDir().mkpath(QFileInfo(Software.DirConfig).path());
    // Needs Software.Title to be set already; DirLocal is the parent of the per-user folder, and
    // both end in "/".
    const QString userFolder = platform::UserDataFolder(kMaker, Software.Title);
    Software.DirAppLocal = AddBackslash(userFolder);
    Software.DirLocal = AddBackslash(QFileInfo(userFolder).path());
    QDir().mkpath(Software.DirAppLocal);
    // Settings.ini and Temp/ are named by appending, which relies on DirAppLocal ending in "/".
    Software.DirSettings = Software.DirAppLocal + QStringLiteral("Settings.ini");
    Software.Settings = std::make_unique<platform::TIniFile>(Software.DirSettings);
    Software.DirAppLocalTemp = Software.DirAppLocal + QStringLiteral("Temp/");
    QDir().mkpath(Software.DirAppLocalTemp);

    SystemInfo.DesktopDir = GetDesktopFolder();
    Software.Estilo.Estilo = seNativo;
    EntornoVars.id_User = QVariant();

    // These are the two key and value pairs that ReadRegistryString answers without throwing.
    SystemInfo.WindowsID =
        ReadRegistryString(RegistryRoot::LocalMachine,
                           QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                           QStringLiteral("ProductId"));
    SystemInfo.MachineGuid = ReadRegistryString(RegistryRoot::LocalMachine,
                                                QStringLiteral("Software\\Microsoft\\Cryptography"),
                                                QStringLiteral("MachineGuid"));
    SystemInfo.Computer_Name = platform::ComputerName();

    // The classification knows only Windows systems.
    SystemInfo.WindowsVer = wvUnknown;
    SystemInfo.WindowsVer_Desc = WindowsVersionName(SystemInfo.WindowsVer);
    if (IsWindows64()) {
        SystemInfo.WindowsPlataform = wp64;
        SystemInfo.WindowsVer_Desc += QStringLiteral(" 64b");
    } else {
        SystemInfo.WindowsPlataform = wp32;
        SystemInfo.WindowsVer_Desc += QStringLiteral(" 32b");
    }
    // Appends the running kernel's numbers, giving for example "Unknown 64b [5-15-0]".
    const platform::KernelVersion kernel = platform::RunningKernelVersion();
    SystemInfo.WindowsVer_Desc +=
        QStringLiteral(" [%1-%2-%3]").arg(kernel.major).arg(kernel.minor).arg(kernel.build);

    EntornoVars.AppLog = TAppLog::New();
}

} // namespace tabulix
