/*
 * Tests InitEntorno, which fills the global Software, SystemInfo and EntornoVars records from an
 * executable's path and the user's home folder, and the config and settings helpers that depend on
 * it. EntornoStart points HOME at a temporary folder, empties XDG_CONFIG_HOME and XDG_DATA_HOME so
 * that per-user paths follow HOME, and replaces each global record with a fresh one, giving all of
 * them back in TearDown. The tests check the derived paths and version strings, the per-user
 * folder being created, kept or moved from its older place, and whether Config.ini sits beside the
 * executable or in the user's configuration folder.
 */
#include "environment/ekEntornoFunc.h"
#include "environment/ekEntornoVar.h"
#include "platform/Error.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/VersionBlockFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

using namespace tabulix;

namespace {

// Start-up on a home folder of its own: HOME points into a temporary folder, and
// the program-wide records are set aside and given back afterwards.
class EntornoStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        ASSERT_TRUE(QDir().mkpath(home()));
        fHome.emplace("HOME", home().toUtf8());
        fXdgConfig.emplace("XDG_CONFIG_HOME", QByteArray());
        fXdgData.emplace("XDG_DATA_HOME", QByteArray());
        // std::exchange keeps the live record and leaves a default one in its place, so each
        // test's InitEntorno starts from defaults and other tests get their records back
        // afterwards.
        fSavedSoftware = std::exchange(Software, tSoftware{});
        fSavedSystem = std::exchange(SystemInfo, tSystem{});
        fSavedVars = std::exchange(EntornoVars, tEntornoVars{});
        // Title is set before start-up, and the first test checks that InitEntorno leaves it as it
        // was.
        Software.Title = QStringLiteral("Tabulix");
    }
    void TearDown() override {
        Software = std::move(fSavedSoftware);
        SystemInfo = std::move(fSavedSystem);
        EntornoVars = std::move(fSavedVars);
        fXdgData.reset();
        fXdgConfig.reset();
        fHome.reset();
    }

    QString home() const { return fDir.filePath(QStringLiteral("usuario")); }
    // Where the desktop keeps a program's files for each user.
    QString appFolder() const { return home() + QStringLiteral("/.local/share/Morvasen/Tabulix/"); }
    // A path inside the temporary folder but outside the redirected home folder.
    QString path(const QString& name) const { return fDir.filePath(name); }

    QTemporaryDir fDir;

private:
    std::optional<test::ScopedEnvironmentVariable> fHome;
    std::optional<test::ScopedEnvironmentVariable> fXdgConfig;
    std::optional<test::ScopedEnvironmentVariable> fXdgData;
    tSoftware fSavedSoftware;
    tSystem fSavedSystem;
    tEntornoVars fSavedVars;
};

TEST_F(EntornoStart, FillsTheSoftwareRecordForTheRunningProgram) {
    const QString self = QCoreApplication::applicationFilePath();
    ASSERT_NO_THROW(InitEntorno());

    EXPECT_EQ(Software.VerFull, QStringLiteral("1.0.0.1"));
    EXPECT_EQ(Software.VerUser, QStringLiteral("1.0.0"));
    EXPECT_EQ(Software.DirExe, self);
    EXPECT_EQ(Software.Directory, QFileInfo(self).absolutePath() + QLatin1Char('/'));
    EXPECT_EQ(Software.DirConfig, Software.Directory + QStringLiteral("Config.ini"));
    ASSERT_TRUE(Software.Config);
    EXPECT_EQ(Software.Config->fileName(), Software.DirConfig);

    EXPECT_EQ(Software.DirLocal, home() + QStringLiteral("/.local/share/Morvasen/"));
    EXPECT_FALSE(Software.PackageManaged);
    EXPECT_EQ(Software.DirAppLocal, appFolder());
    EXPECT_EQ(Software.DirAppLocalTemp, appFolder() + QStringLiteral("Temp/"));
    EXPECT_EQ(Software.DirSettings, appFolder() + QStringLiteral("Settings.ini"));
    ASSERT_TRUE(Software.Settings);
    EXPECT_EQ(Software.Settings->fileName(), Software.DirSettings);
    EXPECT_TRUE(QFileInfo(Software.DirAppLocal).isDir());
    EXPECT_TRUE(QFileInfo(Software.DirAppLocalTemp).isDir());
    EXPECT_FALSE(QFileInfo::exists(Software.DirSettings)); // opened, never written

    EXPECT_EQ(Software.Title, QStringLiteral("Tabulix"));
    EXPECT_EQ(Software.Estilo.Estilo, seNativo);
    EXPECT_TRUE(Software.MailSupport.isEmpty());
    // id_User starts null, and the log is inactive and empty after start-up.
    EXPECT_TRUE(EntornoVars.id_User.isNull());
    EXPECT_FALSE(EntornoVars.AppLog.fActivo);
    EXPECT_TRUE(EntornoVars.AppLog.flog.isEmpty());
}

// SystemInfo fills Windows-style fields even off that platform: the version is wvUnknown, and the
// description is "Unknown", the word size as "64b" or "32b", and three numbers in brackets joined
// by hyphens.
TEST_F(EntornoStart, RecordsTheMachineWithoutFailing) {
    ASSERT_NO_THROW(InitEntorno());

    EXPECT_EQ(SystemInfo.WindowsVer, wvUnknown);
    const QRegularExpression description(
        QStringLiteral("^Unknown (64b|32b) \\[\\d+-\\d+-\\d+\\]$"));
    EXPECT_TRUE(description.match(SystemInfo.WindowsVer_Desc).hasMatch())
        << SystemInfo.WindowsVer_Desc.toStdString();
    if (QSysInfo::WordSize == 64) {
        EXPECT_EQ(SystemInfo.WindowsPlataform, wp64);
        EXPECT_TRUE(SystemInfo.WindowsVer_Desc.startsWith(QStringLiteral("Unknown 64b [")));
    }
    // Computer_Name is the host name cut to at most 15 characters.
    EXPECT_EQ(SystemInfo.Computer_Name, QSysInfo::machineHostName().left(15));

    // The machine id and OS product id are checked only when their files exist on the machine
    // running the test.
    QFile machineId(QStringLiteral("/etc/machine-id"));
    if (machineId.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(SystemInfo.MachineGuid, QString::fromUtf8(machineId.readAll()).trimmed());
    }
    if (QFileInfo::exists(QStringLiteral("/etc/os-release"))) {
        const QRegularExpression productId(QStringLiteral("^[a-z0-9._-]+$"));
        EXPECT_TRUE(productId.match(SystemInfo.WindowsID).hasMatch())
            << SystemInfo.WindowsID.toStdString();
    }

    // The host-name lookup waits until something asks for the address.
    EXPECT_TRUE(SystemInfo.IP_Local.isEmpty());
    // The result "none" is let through; any other address must parse as IPv4.
    if (const QString ip = GetLocalIP(); ip != QStringLiteral("none")) {
        const QHostAddress address(ip);
        EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol) << ip.toStdString();
    }
    EXPECT_TRUE(SystemInfo.IP_Publica.isEmpty());
    EXPECT_TRUE(SystemInfo.DesktopDir.startsWith(home())) << SystemInfo.DesktopDir.toStdString();
}

// A copy of /bin/true carries no version block, so start-up reports "Sin Versión" for both version
// strings instead of failing.
TEST_F(EntornoStart, ExecutableWithoutVersionBlockStarts) {
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("programa"))));
    const QString executable = path(QStringLiteral("programa/tabulix"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), executable));

    ASSERT_NO_THROW(InitEntorno(executable));
    EXPECT_EQ(Software.VerFull, QStringLiteral("Sin Versión"));
    EXPECT_EQ(Software.VerUser, QStringLiteral("Sin Versión"));
    EXPECT_EQ(Software.Directory, path(QStringLiteral("programa")) + QLatin1Char('/'));
}

TEST_F(EntornoStart, ExecutableInTheRootFolderHasOneSeparator) {
    ASSERT_NO_THROW(InitEntorno(QStringLiteral("/tabulix")));
    EXPECT_EQ(Software.Directory, QStringLiteral("/"));
    EXPECT_EQ(Software.DirConfig, QStringLiteral("/Config.ini"));
}

// A version block that has a product name but no file version raises an Error, unlike an
// executable with no block at all.
TEST_F(EntornoStart, VersionBlockWithoutFileVersionStopsStartUp) {
    const QString executable = path(QStringLiteral("tabulix"));
    ASSERT_NO_FATAL_FAILURE(test::CopyWithVersionBlock(QStringLiteral("/bin/true"),
                                                       "ProductName=Tabulix\n", executable));
    try {
        InitEntorno(executable);
        // Reached only if start-up returns without raising, which marks the test as failed.
        ADD_FAILURE() << "InitEntorno did not fail";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No existe esa informacion en este ejecutable"));
    }
}

// An existing per-user Temp folder and the files in it survive start-up unchanged.
TEST_F(EntornoStart, KeepsAnExistingPerUserFolder) {
    ASSERT_TRUE(QDir().mkpath(appFolder() + QStringLiteral("Temp")));
    QFile kept(appFolder() + QStringLiteral("Temp/guardado.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("dato");
    kept.close();

    ASSERT_NO_THROW(InitEntorno());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("dato"));
}

// A per-user folder that cannot be made is not reported at start-up.
TEST_F(EntornoStart, PerUserFolderThatCannotBeMadeIsNoStartUpError) {
    // A plain file sits where the parent of the per-user folder belongs, so that folder cannot be
    // created; start-up still succeeds and still records the intended path.
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/.local/share")));
    QFile blocker(home() + QStringLiteral("/.local/share/Morvasen"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should go
    blocker.close();

    ASSERT_NO_THROW(InitEntorno());
    EXPECT_EQ(Software.DirAppLocal, appFolder());
    EXPECT_FALSE(QFileInfo(appFolder()).isDir());
}

// Earlier versions kept the per-user folder in the home folder itself: its files move
// over once, and nothing remembered is lost.
TEST_F(EntornoStart, ThePerUserFolderOfEarlierVersionsMovesToTheDesktopsPlace) {
    // Settings.ini in the older folder must be readable through Software.Settings after start-up
    // and exist in the new folder, and the older top folder must be gone.
    const QString old = home() + QStringLiteral("/Morvasen/Tabulix/");
    ASSERT_TRUE(QDir().mkpath(old + QStringLiteral("Temp")));
    QFile settings(old + QStringLiteral("Settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Ventana]\nAncho=900\n");
    settings.close();

    ASSERT_NO_THROW(InitEntorno());
    EXPECT_EQ(Software.Settings->ReadString(QStringLiteral("Ventana"), QStringLiteral("Ancho"),
                                            QString()),
              QStringLiteral("900"));
    EXPECT_TRUE(QFileInfo::exists(appFolder() + QStringLiteral("Settings.ini")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/Morvasen")));
}

// A folder the program cannot write (an installation by the system's packages) keeps
// Config.ini in the user's configuration folder; a portable copy keeps it beside itself.
TEST_F(EntornoStart, ConfigIniIsBesideAPortableCopyAndTheUsersOwnForAnInstalledOne) {
    const QString portable = path(QStringLiteral("portable"));
    const QString installed = path(QStringLiteral("instalado"));
    ASSERT_TRUE(QDir().mkpath(portable));
    ASSERT_TRUE(QDir().mkpath(installed));
    // No write permission at all: read-only even for root, who may write anything.
    ASSERT_TRUE(QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther));

    // A folder that cannot be written, or that does not exist, counts as package-managed, and
    // ConfigFilePath then moves Config.ini under the user's .config folder.
    EXPECT_FALSE(IsPackageManaged(portable));
    EXPECT_EQ(ConfigFilePath(portable), portable + QStringLiteral("/Config.ini"));
    EXPECT_TRUE(IsPackageManaged(installed));
    EXPECT_EQ(ConfigFilePath(installed),
              home() + QStringLiteral("/.config/Morvasen/Tabulix/Config.ini"));
    EXPECT_TRUE(IsPackageManaged(path(QStringLiteral("no-existe"))));
    EXPECT_TRUE(IsPackageManaged(QStringLiteral("/usr/bin"))); // even for root
    // Owner write permission is given back so that QTemporaryDir can remove the folder when it is
    // destroyed.
    QFile::setPermissions(installed,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(EntornoStart, SpecialFolders) {
    // Folder id 40 gives the home folder, and the desktop folder lies inside it; each unknown id
    // tried here raises an Error with the same fixed message.
    EXPECT_EQ(GetSpecialFolder(40), home());
    EXPECT_TRUE(GetDesktopFolder().startsWith(home()));
    for (int unknown : {-1, 2, 9999}) {
        SCOPED_TRACE(unknown);
        try {
            GetSpecialFolder(unknown);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Directorio solicitado incorrecto"));
        }
    }
}

TEST_F(EntornoStart, IniAccessGoesToConfigUnlessSettingsAreAsked) {
    // With the records reset and no start-up run, reading an ini value raises an Error.
    EXPECT_THROW(ReadIniString(QStringLiteral("Fichero"), QStringLiteral("Ruta"), QString()),
                 Error);

    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("programa"))));
    ASSERT_NO_THROW(InitEntorno(path(QStringLiteral("programa/tabulix"))));
    // WriteIniString returns the value it wrote, and the value reads back from Config.ini beside
    // the executable with section and key names matched regardless of case.
    EXPECT_EQ(WriteIniString(QStringLiteral("Fichero"), QStringLiteral("Ruta"),
                             QStringLiteral("/datos/rerur.csv")),
              QStringLiteral("/datos/rerur.csv"));
    EXPECT_EQ(ReadIniString(QStringLiteral("fichero"), QStringLiteral("RUTA"), QStringLiteral("x")),
              QStringLiteral("/datos/rerur.csv"));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("programa/Config.ini"))));
    // A final true selects Settings.ini, which lacks this key, so the default comes back; a key
    // absent from Config.ini also gives the default.
    EXPECT_EQ(ReadIniString(QStringLiteral("Fichero"), QStringLiteral("Ruta"),
                            QStringLiteral("por defecto"), true),
              QStringLiteral("por defecto"));
    EXPECT_EQ(ReadIniString(QStringLiteral("Fichero"), QStringLiteral("Otra"),
                            QStringLiteral("por defecto")),
              QStringLiteral("por defecto"));

    // Writing with true creates Settings.ini in the per-user folder, and the value is visible only
    // through Settings, never through Config.ini.
    WriteIniString(QStringLiteral("Ventana"), QStringLiteral("Ancho"), QStringLiteral("800"), true);
    EXPECT_TRUE(QFileInfo::exists(appFolder() + QStringLiteral("Settings.ini")));
    EXPECT_EQ(ReadIniString(QStringLiteral("Ventana"), QStringLiteral("Ancho"), QString(), true),
              QStringLiteral("800"));
    EXPECT_EQ(ReadIniString(QStringLiteral("Ventana"), QStringLiteral("Ancho"), QString()),
              QString());
}

} // namespace
