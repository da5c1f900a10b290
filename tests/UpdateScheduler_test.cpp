#include "environment/ekEntornoClass.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "support/TestHttpServer.h"
#include "update/UpdateScheduler.h"
#include "update/Updater.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabulix;
using test::TestHttpServer;

namespace {

const QString kVersionPath = QStringLiteral("/repo/zorudari.xml");
const QString kSetupPath = QStringLiteral("/repo/zorudari.exe");
const QString kNewVersionQuestion = QStringLiteral(
    "Consulta|Existe una nueva versión de Tabulix.\r¿Desea actualizar el Software ahora?");
const QString kNoUpdateQuestion =
    QStringLiteral("Consulta|No existen nuevas actualizaciones.\r¿Desea actualizar a la última "
                   "versión de todos modos?");

QByteArray versionFile(const QByteArray& version, const QByteArray& setup) {
    return "<update><version>" + version + "</version><sha256>" +
           QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex() +
           "</sha256></update>";
}

// The update behaviour of a main window in a program folder of its own, against the
// test server, with short intervals.
class UpdateSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        makeScheduler(fFolder.path() + QLatin1Char('/'));
    }

    void makeScheduler(const QString& directory) {
        fScheduler.reset();
        fUpdate.reset();
        fSoftware.Directory = directory;
        fSoftware.DirExe = directory + QStringLiteral("tabulix");
        fSoftware.Title = QStringLiteral("Tabulix");
        fSoftware.Config = std::make_unique<platform::TIniFile>(directory + "Config.ini");
        fUpdate =
            std::make_unique<TekUpdate>(*fSoftware.Config, QStringLiteral("1.0.4.12"), directory);
        fUpdate->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
        fUpdate->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
        fUpdate->SetRepository(fServer.url(QStringLiteral("repo/")));
        fUpdate->SetTimeouts({300, 300});
        fScheduler = std::make_unique<UpdateScheduler>(*fUpdate, fSoftware, *fSoftware.Config,
                                                       UpdateScheduler::Timing{50, 300000});
    }

    void setInterval(const QString& value) {
        fSoftware.Config->WriteString(QStringLiteral("Config"),
                                      QStringLiteral("UpdateCheckInterval"), value);
    }

    int checks() const { return fServer.requests(kVersionPath); }

    // Waits until the first tick has been handled.
    bool firstTickDone(int expectedChecks = 1) {
        return QTest::qWaitFor([&] { return checks() >= expectedChecks; }, 5000) &&
               QTest::qWaitFor(
                   [&] {
                       return !fScheduler->tiUpdate().isActive() ||
                              fScheduler->tiUpdate().interval() != 50;
                   },
                   5000);
    }

    TestHttpServer fServer;
    QTemporaryDir fFolder;
    tSoftware fSoftware;
    std::unique_ptr<TekUpdate> fUpdate;
    std::unique_ptr<UpdateScheduler> fScheduler;
    test::RecordingPresenter fPresenter;
};

} // namespace

TEST_F(UpdateSchedulerTest, FirstCheckComesAfterTheFirstIntervalThenTheConfiguredOne) {
    EXPECT_EQ(UpdateScheduler(*fUpdate, fSoftware, *fSoftware.Config).tiUpdate().interval(), 3000);
    fServer.serve(kVersionPath, versionFile("1.0.4.12", "x"));
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
    QTest::qWait(150);
    EXPECT_EQ(checks(), 0) << "no check before Start()";

    setInterval(QStringLiteral("60"));
    fScheduler->Start();
    EXPECT_EQ(fScheduler->tiUpdate().interval(), 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks() >= 4; }, 5000));
    EXPECT_EQ(fScheduler->tiUpdate().interval(), 60);
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
}

TEST_F(UpdateSchedulerTest, IntervalSettingAndItsDefault) {
    const struct {
        const char* value; // nullptr: key missing
        int expected;
    } cases[] = {
        {nullptr, 300000}, {"", 300000},  {"abc", 300000},  {"1-2", 300000},    {"-5", 300000},
        {"250", 250},      {"+250", 250}, {"  250  ", 250}, {"600000", 600000},
    };
    fServer.serve(kVersionPath, versionFile("1.0.4.12", "x"));
    for (const auto& c : cases) {
        makeScheduler(fFolder.path() + QLatin1Char('/'));
        if (c.value)
            setInterval(QString::fromUtf8(c.value));
        const int before = checks();
        fScheduler->Start();
        ASSERT_TRUE(firstTickDone(before + 1)) << (c.value ? c.value : "missing");
        EXPECT_EQ(fScheduler->tiUpdate().interval(), c.expected) << (c.value ? c.value : "missing");
        EXPECT_TRUE(fScheduler->tiUpdate().isActive()) << (c.value ? c.value : "missing");
    }
}

TEST_F(UpdateSchedulerTest, AnIntervalThatIsNoWholeNumberIsShownAndStopsTheChecks) {
    fServer.serve(kVersionPath, versionFile("1.0.4.12", "x"));
    setInterval(QStringLiteral("1.5"));
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fPresenter.boxes().isEmpty(); }, 5000));
    EXPECT_TRUE(fPresenter.boxes().first().startsWith(QStringLiteral("Error|")));
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, AZeroIntervalSwitchesTheLaterChecksOff) {
    fServer.serve(kVersionPath, versionFile("1.0.4.12", "x"));
    setInterval(QStringLiteral("0"));
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks() == 1; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(checks(), 1);
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, ANewerVersionAsksOnceAndNoStopsTheTimer) {
    fServer.serve(kVersionPath, versionFile("1.0.5.0", "x"));
    setInterval(QStringLiteral("30"));
    fPresenter.answer(false);
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fPresenter.boxes().isEmpty(); }, 5000));
    EXPECT_EQ(fPresenter.boxes(), QStringList{kNewVersionQuestion});
    EXPECT_TRUE(fScheduler->ExistUpdate());
    QTest::qWait(200);
    EXPECT_EQ(checks(), 1);
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());

    // The menu asks again without asking the repository.
    fPresenter.answer(false);
    fScheduler->acUpdateExecute();
    EXPECT_EQ(fPresenter.boxes(), (QStringList{kNewVersionQuestion, kNewVersionQuestion}));
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(fServer.requests(kSetupPath), 0);
}

TEST_F(UpdateSchedulerTest, YesDownloadsAndAsksTheWindowToClose) {
    const QByteArray setup = "#!/bin/sh\nexit 0\n";
    fServer.serve(kVersionPath, versionFile("1.0.5.0", setup));
    fServer.serve(kSetupPath, setup);
    QSignalSpy closeRequested(fScheduler.get(), &UpdateScheduler::closeRequested);
    fPresenter.answer(true);
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closeRequested.count() == 1; }, 5000));
    EXPECT_EQ(fPresenter.boxes(), QStringList{kNewVersionQuestion});
    EXPECT_TRUE(fScheduler->RunSetup());
    EXPECT_EQ(test::ReadTestFile(fFolder.filePath(QStringLiteral("download-files/zorUdari.exe"))),
              setup);
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, AFailedDownloadLeavesTheWindowOpenAndTheTimerAsItWas) {
    // An older version: no question from the timer, which keeps running.
    fServer.serve(kVersionPath, versionFile("1.0.4.9", "x"));
    fServer.serve(kSetupPath, {404, "no"});
    setInterval(QStringLiteral("100000"));
    QSignalSpy closeRequested(fScheduler.get(), &UpdateScheduler::closeRequested);
    fScheduler->Start();
    ASSERT_TRUE(firstTickDone());
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    ASSERT_TRUE(fScheduler->tiUpdate().isActive());

    fPresenter.answer(true);
    fScheduler->acUpdateExecute();
    EXPECT_EQ(fPresenter.boxes(), QStringList{kNoUpdateQuestion});
    EXPECT_EQ(checks(), 3); // the tick, the menu's check, the download's digest
    EXPECT_EQ(fServer.requests(kSetupPath), 1);
    EXPECT_EQ(closeRequested.count(), 0);
    EXPECT_FALSE(fScheduler->RunSetup());
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());
    EXPECT_EQ(fScheduler->tiUpdate().interval(), 100000);

    // With the timer off, it stays off.
    makeScheduler(fFolder.path() + QLatin1Char('/'));
    fPresenter.answer(true);
    fScheduler->acUpdateExecute();
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, NoToTheMenusQuestionDownloadsNothing) {
    fServer.serve(kVersionPath, versionFile("1.0.4.12", "x"));
    fPresenter.answer(false);
    fScheduler->acUpdateExecute();
    EXPECT_EQ(fPresenter.boxes(), QStringList{kNoUpdateQuestion});
    EXPECT_EQ(fServer.requests(kSetupPath), 0);
}

TEST_F(UpdateSchedulerTest, AMalformedVersionIsShownAndStopsTheTimer) {
    fServer.serve(kVersionPath, QByteArray("<version>1.1</version>"));
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fPresenter.boxes().isEmpty(); }, 5000));
    EXPECT_EQ(fPresenter.boxes(),
              QStringList{QStringLiteral(
                  "Error|La versión «1.1» no tiene cuatro números separados por puntos")});
    QTest::qWait(150);
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
    EXPECT_EQ(checks(), 1);
}

TEST_F(UpdateSchedulerTest, ASilentServerLeavesTheNextCheckOnTime) {
    fServer.serve(kVersionPath, {200, "", TestHttpServer::Response::NeverAnswer});
    setInterval(QStringLiteral("50"));
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks() >= 3; }, 5000));
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, RunnerCommandLine) {
    const QString d = fSoftware.Directory;
    EXPECT_EQ(
        fScheduler->RunnerCommandLine(),
        d + QStringLiteral("Runner_temp.exe /SILENT-SETUP Exe=tabulix ExeSetup=zorUdari.exe"));
    for (const char* blank : {"", "   "}) {
        fSoftware.Config->WriteString(QStringLiteral("Desarrollo"), QStringLiteral("InstallPath"),
                                      QString::fromUtf8(blank));
        EXPECT_EQ(
            fScheduler->RunnerCommandLine(),
            d + QStringLiteral("Runner_temp.exe /SILENT-SETUP Exe=tabulix ExeSetup=zorUdari.exe"));
    }
    fSoftware.Config->WriteString(QStringLiteral("Desarrollo"), QStringLiteral("InstallPath"),
                                  QStringLiteral("D:\\Dev\\Tabulix"));
    EXPECT_EQ(fScheduler->RunnerCommandLine(),
              d + QStringLiteral("Runner_temp.exe /SILENT-SETUP -InstallPath=\"D:\\Dev\\Tabulix\" "
                                 "Exe=tabulix ExeSetup=zorUdari.exe"));
}

TEST_F(UpdateSchedulerTest, LaunchRunnerStartsACopyOfTheRunnerWithItsWords) {
    // A folder with a blank, and a runner that writes down the words it was given.
    const QString directory = fFolder.filePath(QStringLiteral("Mis programas")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(directory));
    makeScheduler(directory);
    fSoftware.Config->WriteString(QStringLiteral("Desarrollo"), QStringLiteral("InstallPath"),
                                  QStringLiteral("/opt/Tabulix nuevo"));
    const QString received = directory + QStringLiteral("recibido.txt");
    const QString runner = test::WriteTestFile(
        directory, QStringLiteral("Runner.exe"),
        QStringLiteral("#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > "
                       "'%1.tmp' && mv '%1.tmp' '%1'\n")
            .arg(received)
            .toUtf8());
    QFile::setPermissions(runner, QFile::permissions(runner) | QFileDevice::ExeOwner);
    test::WriteTestFile(directory, QStringLiteral("Runner_temp.exe"), "anterior");

    fScheduler->LaunchRunner();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(received); }, 10000));
    EXPECT_EQ(QString::fromUtf8(test::ReadTestFile(received)),
              directory + QStringLiteral("Runner_temp.exe\n/SILENT-SETUP\n"
                                         "-InstallPath=/opt/Tabulix nuevo\nExe=tabulix\n"
                                         "ExeSetup=zorUdari.exe\n"));
    EXPECT_EQ(test::ReadTestFile(directory + QStringLiteral("Runner_temp.exe")),
              test::ReadTestFile(runner));
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
}

TEST_F(UpdateSchedulerTest, AMissingRunnerIsReported) {
    fScheduler->LaunchRunner();
    ASSERT_EQ(fPresenter.boxes().size(), 1);
    EXPECT_TRUE(
        fPresenter.boxes().first().startsWith(QStringLiteral("|Se ha producido un error: ")));
}

TEST_F(UpdateSchedulerTest, TheMenuDuringACheckDoesNothing) {
    fServer.serve(kVersionPath, {200, "", TestHttpServer::Response::NeverAnswer});
    fUpdate->SetTimeouts({1000, 1000});
    bool busySeen = false;
    QTimer menu;
    menu.setSingleShot(true);
    QObject::connect(&menu, &QTimer::timeout, [&] {
        busySeen = fScheduler->Busy();
        fScheduler->acUpdateExecute();
    });
    fScheduler->Start();
    menu.start(300); // the check, started at 50 ms, is still waiting
    ASSERT_TRUE(QTest::qWaitFor([&] { return busySeen && !fScheduler->Busy(); }, 5000));
    EXPECT_EQ(checks(), 1);
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, StopEndsARunningCheckWithoutAQuestion) {
    fServer.serve(kVersionPath, {200, "", TestHttpServer::Response::NeverAnswer});
    fUpdate->SetTimeouts({60000, 60000});
    // The check runs its own loop, where the window's events (here a timer) still arrive.
    bool busySeen = false;
    fScheduler->Start();
    QTimer::singleShot(300, fScheduler.get(), [&] {
        busySeen = fScheduler->Busy();
        fScheduler->Stop();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return busySeen && !fScheduler->Busy(); }, 5000));
    EXPECT_EQ(checks(), 1);
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
    fScheduler->acUpdateExecute();
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
}

TEST_F(UpdateSchedulerTest, StopEndsARunningDownloadAndSavesNothing) {
    const QByteArray setup(300000, 's');
    fServer.serve(kVersionPath, versionFile("1.0.5.0", setup));
    fServer.serve(kSetupPath, {200, setup, TestHttpServer::Response::StallHalfway});
    fUpdate->SetTimeouts({60000, 60000});
    QSignalSpy closeRequested(fScheduler.get(), &UpdateScheduler::closeRequested);
    fPresenter.answer(true);
    bool downloadSeen = false;
    fScheduler->Start();
    QTimer::singleShot(500, fScheduler.get(), [&] {
        downloadSeen = fUpdate->Downloading() && fServer.requests(kSetupPath) == 1;
        fScheduler->Stop();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloadSeen && !fUpdate->Downloading(); }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(closeRequested.count(), 0);
    EXPECT_FALSE(fScheduler->RunSetup());
    EXPECT_TRUE(test::FolderEntries(fFolder.filePath(QStringLiteral("download-files"))).isEmpty());
}
