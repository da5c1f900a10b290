/*
 * Tests UpdateScheduler, which drives update checks for a program folder. A timer fires checks
 * through TekUpdate against a local TestHttpServer whose repository is signed with fKey, and
 * questions and errors go to the message presenter. When the user answers yes, the setup is
 * downloaded and closeRequested is emitted. makeScheduler rebuilds tSoftware's settings, the
 * TekUpdate and the scheduler together, because each is built over the one before. Tests cover the
 * timer's first and configured intervals, the interval setting's default and limits, answers to
 * the questions, signature checks on the version file and setup, the runner's arguments and
 * launch, and what Stop, Busy and a hold-back do during a check.
 */
#include "environment/ekEntornoClass.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/RecordingPresenter.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestFiles.h"
#include "support/TestHttpServer.h"
#include "support/UpdateRepository.h"
#include "update/UpdateScheduler.h"
#include "update/Updater.h"
#include "widgets/MessageBoxesGui.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabulix;
using test::TestHttpServer;
using Response = TestHttpServer::Response;

namespace {

// These are request paths on the test server. Requests for the version file count checks, and
// requests for kSetupPath count setup downloads.
const QString kVersionPath = QStringLiteral("/repo/zorudari.xml");
const QString kSetupPath = QStringLiteral("/repo/zorudari.exe");
// Recorded boxes read as a kind word, a bar, then the text, with \r between lines. This is the
// question shown for a newer version.
const QString kNewVersionQuestion = QStringLiteral(
    "Consulta|Existe una nueva versión de Tabulix.\r¿Desea actualizar el Software ahora?");
// This question is asked when the repository holds no newer version, and offers to update anyway.
const QString kNoUpdateQuestion =
    QStringLiteral("Consulta|No existen nuevas actualizaciones.\r¿Desea actualizar a la última "
                   "versión de todos modos?");

// Short intervals; the checks may follow each other faster than a user would allow.
constexpr UpdateScheduler::Timing kQuickTiming{50, 300000, 10};

// The update behaviour of a main window in a program folder of its own, against the
// test server and its signed repository, with short intervals.
class UpdateSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        makeScheduler(fFolder.path() + QLatin1Char('/'));
    }

    // The scheduler is destroyed before the TekUpdate it was built over, and the TekUpdate before
    // the INI file it was given, so neither is left pointing at a destroyed object.
    void makeScheduler(const QString& directory, UpdateScheduler::Timing timing = kQuickTiming) {
        fScheduler.reset();
        fUpdate.reset();
        // Directory must end with a slash, since DirExe and Config are formed by plain
        // concatenation.
        fSoftware.Directory = directory;
        fSoftware.DirExe = directory + QStringLiteral("tabulix");
        fSoftware.Title = QStringLiteral("Tabulix");
        fSoftware.Config = std::make_unique<platform::TIniFile>(directory + "Config.ini");
        fUpdate =
            std::make_unique<TekUpdate>(*fSoftware.Config, QStringLiteral("1.0.4.12"), directory);
        fUpdate->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
        fUpdate->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
        fUpdate->SetRepository(fServer.url(QStringLiteral("repo/")));
        fUpdate->SetTimeouts({300, 300}, {300, 300});
        // Only a version file signed with fKey's private key is accepted, as the signature test
        // below checks case by case.
        fUpdate->SetTrustedKey(fKey.publicKey());
        fScheduler =
            std::make_unique<UpdateScheduler>(*fUpdate, fSoftware, *fSoftware.Config, timing);
    }

    // Writes the interval setting as text, so cases can store values that are not numbers.
    void setInterval(const QString& value) {
        fSoftware.Config->WriteString(QStringLiteral("Config"),
                                      QStringLiteral("UpdateCheckInterval"), value);
    }

    // Counts every request for the version file. Each check makes one, and so does a download,
    // which fetches it again for the setup's digest.
    int checks() const { return fServer.requests(kVersionPath); }

    // Waits until the first tick has been handled.
    bool firstTickDone(int expectedChecks = 1) {
        // The request alone does not mean the tick is over. Its handling ends only when the timer
        // is stopped or set to an interval other than the first 50 ms.
        return QTest::qWaitFor([&] { return checks() >= expectedChecks; }, 5000) &&
               QTest::qWaitFor(
                   [&] {
                       return !fScheduler->tiUpdate().isActive() ||
                              fScheduler->tiUpdate().interval() != 50;
                   },
                   5000);
    }

    TestHttpServer fServer;
    test::SigningKey fKey;
    // fRepository publishes signed files on fServer with fKey, so it is declared after both.
    test::UpdateRepository fRepository{fServer, fKey};
    QTemporaryDir fFolder;
    tSoftware fSoftware;
    std::unique_ptr<TekUpdate> fUpdate;
    // Members are destroyed in reverse order, so the scheduler goes before the TekUpdate and
    // tSoftware it was built over, and the server outlives both.
    std::unique_ptr<UpdateScheduler> fScheduler;
    // Every box shown is recorded here as kind|text, and a question gets the answer set with
    // answer().
    test::RecordingPresenter fPresenter;
};

} // namespace

TEST_F(UpdateSchedulerTest, FirstCheckComesAfterTheFirstIntervalThenTheConfiguredOne) {
    // A scheduler on the default timing has a 3000 ms interval before Start.
    EXPECT_EQ(UpdateScheduler(*fUpdate, fSoftware, *fSoftware.Config).tiUpdate().interval(), 3000);
    fRepository.publishVersionFile(test::VersionFile("1.0.4.12", "x"));
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
    // The timer is not running yet, so waiting starts no check.
    QTest::qWait(150);
    EXPECT_EQ(checks(), 0) << "no check before Start()";

    setInterval(QStringLiteral("60"));
    fScheduler->Start();
    // Start arms the first, short interval of 50 ms from kQuickTiming.
    EXPECT_EQ(fScheduler->tiUpdate().interval(), 50);
    // Four checks mean the ticks went on after the first one, and the interval is then the
    // configured 60.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks() >= 4; }, 5000));
    EXPECT_EQ(fScheduler->tiUpdate().interval(), 60);
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
}

// Below a minute, the interval is a minute: the repository is never asked without pause.
TEST_F(UpdateSchedulerTest, IntervalSettingItsDefaultAndItsMinimum) {
    const struct {
        const char* value; // nullptr: key missing
        int expected;
    } cases[] = {
        {nullptr, 300000},  {"", 300000},     {"abc", 300000},  {"1-2", 300000},
        {"-5", 300000},     {"1", 60000},     {"250", 60000},   {"+250", 60000},
        {"  250  ", 60000}, {"59999", 60000}, {"60000", 60000}, {"60001", 60001},
        {"600000", 600000},
    };
    // The same version is published on every pass, so the ticks ask no questions.
    fRepository.publishVersionFile(test::VersionFile("1.0.4.12", "x"));
    for (const auto& c : cases) {
        // Each case gets a fresh scheduler on Timing{50, 300000}. Missing, empty, signed negative
        // and other unreadable values give 300000. Whole numbers below 60000 give 60000, and
        // larger ones stand as written. A leading plus and surrounding blanks are accepted.
        makeScheduler(fFolder.path() + QLatin1Char('/'), UpdateScheduler::Timing{50, 300000});
        if (c.value)
            setInterval(QString::fromUtf8(c.value));
        // The server's counter runs on across cases, so the first tick is awaited relative to the
        // count before Start.
        const int before = checks();
        fScheduler->Start();
        ASSERT_TRUE(firstTickDone(before + 1)) << (c.value ? c.value : "missing");
        EXPECT_EQ(fScheduler->tiUpdate().interval(), c.expected) << (c.value ? c.value : "missing");
        EXPECT_TRUE(fScheduler->tiUpdate().isActive()) << (c.value ? c.value : "missing");
    }
}

TEST_F(UpdateSchedulerTest, AnIntervalThatIsNoWholeNumberIsShownAndStopsTheChecks) {
    fRepository.publishVersionFile(test::VersionFile("1.0.4.12", "x"));
    // A decimal value gets an Error box, and the timer stops.
    setInterval(QStringLiteral("1.5"));
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fPresenter.boxes().isEmpty(); }, 5000));
    EXPECT_TRUE(fPresenter.boxes().first().startsWith(QStringLiteral("Error|")));
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, AZeroIntervalSwitchesTheLaterChecksOff) {
    fRepository.publishVersionFile(test::VersionFile("1.0.4.12", "x"));
    // With zero, the first tick still checks once, and no further tick follows.
    setInterval(QStringLiteral("0"));
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks() == 1; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(checks(), 1);
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, ANewerVersionAsksOnceAndNoStopsTheTimer) {
    fRepository.publishVersionFile(test::VersionFile("1.0.5.0", "x"));
    setInterval(QStringLiteral("30"));
    // Answering no to the question stops the timer, so no second check follows.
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
    // The menu asks the same question from the result already known, with no new request for the
    // version file and no setup download.
    fScheduler->acUpdateExecute();
    EXPECT_EQ(fPresenter.boxes(), (QStringList{kNewVersionQuestion, kNewVersionQuestion}));
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(fServer.requests(kSetupPath), 0);
}

TEST_F(UpdateSchedulerTest, YesDownloadsAndAsksTheWindowToClose) {
    const QByteArray setup = "#!/bin/sh\nexit 0\n";
    fRepository.publish("1.0.5.0", setup);
    QSignalSpy closeRequested(fScheduler.get(), &UpdateScheduler::closeRequested);
    fPresenter.answer(true);
    fScheduler->Start();
    // The yes downloads the setup into download-files and asks the window to close, exactly once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closeRequested.count() == 1; }, 5000));
    EXPECT_EQ(fPresenter.boxes(), QStringList{kNewVersionQuestion});
    // RunSetup reports that a downloaded setup is waiting.
    EXPECT_TRUE(fScheduler->RunSetup());
    EXPECT_EQ(test::ReadTestFile(fFolder.filePath(QStringLiteral("download-files/zorUdari.exe"))),
              setup);
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, AFailedDownloadLeavesTheWindowOpenAndTheTimerAsItWas) {
    // An older version: no question from the timer, which keeps running.
    fRepository.publishVersionFile(test::VersionFile("1.0.4.9", "x"));
    // The setup path answers with 404.
    fServer.serve(kSetupPath, {404, "no"});
    setInterval(QStringLiteral("100000"));
    QSignalSpy closeRequested(fScheduler.get(), &UpdateScheduler::closeRequested);
    fScheduler->Start();
    ASSERT_TRUE(firstTickDone());
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    ASSERT_TRUE(fScheduler->tiUpdate().isActive());

    fPresenter.answer(true);
    // The menu asks whether to update anyway, and the yes leads to the failing download.
    fScheduler->acUpdateExecute();
    // The failure is told with its reason.
    EXPECT_EQ(fPresenter.boxes(),
              (QStringList{kNoUpdateQuestion,
                           QStringLiteral("Error|No se ha podido descargar la actualización.\r"
                                          "El servidor ha respondido a «%1» con el código 404 "
                                          "Not Found")
                               .arg(fUpdate->SetupUrl())}));
    EXPECT_EQ(checks(), 3); // the tick, the menu's check, the download's digest
    EXPECT_EQ(fServer.requests(kSetupPath), 1);
    // The window is not asked to close, no setup is waiting, and the timer keeps its 100000 ms
    // interval.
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
    fRepository.publishVersionFile(test::VersionFile("1.0.4.12", "x"));
    fPresenter.answer(false);
    // The version is the same and the menu question is answered no, so the setup is never
    // requested.
    fScheduler->acUpdateExecute();
    EXPECT_EQ(fPresenter.boxes(), QStringList{kNoUpdateQuestion});
    EXPECT_EQ(fServer.requests(kSetupPath), 0);
}

// A copy the system's packages installed is updated by them: no timer, and the menu says
// where its updates come from without asking the maker's repository.
TEST_F(UpdateSchedulerTest, APackageInstalledCopyNeverChecksAndTheMenuSaysWhy) {
    fRepository.publishVersionFile(test::VersionFile("1.0.5.0", "x"));
    // The flag is set after the scheduler was built, yet both Start and the menu honour it.
    fSoftware.PackageManaged = true;
    setInterval(QStringLiteral("60000"));
    fScheduler->Start();
    // Start leaves the timer off, even with an interval configured.
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
    fScheduler->acUpdateExecute();
    ASSERT_EQ(fPresenter.boxes().size(), 1);
    EXPECT_TRUE(fPresenter.boxes().first().contains(
        QStringLiteral("se instaló con los paquetes del sistema")))
        << fPresenter.boxes().first().toStdString();
    QTest::qWait(100);
    // Neither Start nor the menu fetched the version file.
    EXPECT_EQ(checks(), 0);
}

TEST_F(UpdateSchedulerTest, AMalformedVersionIsShownAndStopsTheTimer) {
    // The value is not four dot-separated numbers, and the box quotes the value found.
    fRepository.publishVersionFile("<version>1.1</version>");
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
    // The version file request is never answered. Each check ends without a box, and the later
    // ticks still come: three checks within the wait.
    fServer.serve(kVersionPath, {200, "", TestHttpServer::Response::NeverAnswer});
    setInterval(QStringLiteral("50"));
    fScheduler->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks() >= 3; }, 5000));
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, RunnerArgumentsAreTheWordsAsTheyAre) {
    const QString exe = QStringLiteral("Exe=tabulix");
    const QString setup = QStringLiteral("ExeSetup=zorUdari.exe");
    const QString silent = QStringLiteral("/SILENT-SETUP");
    const struct {
        const char* installPath; // nullptr: key missing
        QStringList expected;
    } cases[] = {
        {nullptr, {silent, exe, setup}},
        {"", {silent, exe, setup}},
        {"   ", {silent, exe, setup}},
        {"D:\\Dev\\Tabulix", {silent, QStringLiteral("-InstallPath=D:\\Dev\\Tabulix"), exe, setup}},
        {"/opt/a\"b", {silent, QStringLiteral("-InstallPath=/opt/a\"b"), exe, setup}},
        {"C:\\Program Files\\Tabulix\\",
         {silent, QStringLiteral("-InstallPath=C:\\Program Files\\Tabulix\\"), exe, setup}},
        {"/opt/acaba en \"", {silent, QStringLiteral("-InstallPath=/opt/acaba en \""), exe, setup}},
    };
    // The key is missing only for the first case, and later cases overwrite it, so the order of
    // the table matters.
    for (const auto& c : cases) {
        if (c.installPath)
            fSoftware.Config->WriteString(QStringLiteral("Desarrollo"),
                                          QStringLiteral("InstallPath"),
                                          QString::fromUtf8(c.installPath));
        // Blank or whitespace-only paths add no -InstallPath word. Quotes, spaces and a trailing
        // backslash stay inside a single word, unquoted.
        EXPECT_EQ(fScheduler->RunnerArguments(), c.expected)
            << (c.installPath ? c.installPath : "missing");
    }
    // The runner is started from a copy named Runner_temp.exe in the program folder.
    EXPECT_EQ(fScheduler->RunnerProgram(), fSoftware.Directory + QStringLiteral("Runner_temp.exe"));
}

// Whatever the program's folder and the install path hold, the runner of that folder
// gets exactly those words.
TEST_F(UpdateSchedulerTest, LaunchRunnerStartsACopyOfTheRunnerWithItsWords) {
    const struct {
        const char* folder;
        const char* installPath;
    } cases[] = {
        {"Mis programas", "/opt/Tabulix nuevo"},
        {"com\"illas", "/opt/a\"b"},
        {"barra final\\", "C:\\Program Files\\Tabulix\\"},
        {"\"", "/opt/acaba en \""},
        {"dos  blancos \" y \\\\", "  con blancos alrededor  "},
    };
    int index = 0;
    for (const auto& c : cases) {
#ifdef Q_OS_WIN
        // Windows allows no quote in a file name (and takes a backslash as a separator).
        if (QByteArray(c.folder).contains('"'))
            continue;
#endif
        // The folder name holds the case's quotes, backslashes and double blanks, and each case's
        // folder gets its own scheduler.
        const QString directory = fFolder.filePath(QString::fromUtf8(c.folder)) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(directory)) << c.folder;
        makeScheduler(directory);
        fSoftware.Config->WriteString(QStringLiteral("Desarrollo"), QStringLiteral("InstallPath"),
                                      QString::fromUtf8(c.installPath));
        // Each case has its own record file, so a file left by an earlier case cannot end the
        // wait.
        const QString received = fFolder.filePath(QStringLiteral("recibido%1.txt").arg(index++));
        // The started program is expected to write the words it received into this file, which is
        // read back below.
        const test::ScopedEnvironmentVariable record(test::kStandInRecord, received.toLocal8Bit());
        // Runner.exe in the folder is the file that LaunchRunner copies.
        const QString runner = test::CopyStandIn(directory, QStringLiteral("Runner.exe"));
        // An older Runner_temp.exe is already there, so the comparison below shows that the copy
        // replaced it.
        test::WriteTestFile(directory, QStringLiteral("Runner_temp.exe"), "anterior");

        fScheduler->LaunchRunner();
        // The runner starts without blocking, and the record file appearing marks that it ran.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(received); }, 10000))
            << c.folder;
        // The INI store drops the blanks around a value, as it does for every value.
        EXPECT_EQ(test::StandInRecord(received),
                  QStringList(
                      {QDir::cleanPath(directory + QStringLiteral("Runner_temp.exe")),
                       QStringLiteral("/SILENT-SETUP"),
                       QStringLiteral("-InstallPath=") + QString::fromUtf8(c.installPath).trimmed(),
                       QStringLiteral("Exe=tabulix"), QStringLiteral("ExeSetup=zorUdari.exe")}))
            << c.folder;
        EXPECT_EQ(test::ReadTestFile(directory + QStringLiteral("Runner_temp.exe")),
                  test::ReadTestFile(runner));
    }
    // Nothing was reported for any folder.
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
}

// The real runner, from a folder whose name holds a quote, hands the install path on
// to the setup exactly.
TEST_F(UpdateSchedulerTest, TheRunnerGivesTheSetupTheInstallPathExactly) {
#ifdef Q_OS_WIN
    // Windows allows no quote in a file name: there the quote is in the install path only.
    const QString directory = fFolder.filePath(QStringLiteral("pro grama")) + QLatin1Char('/');
#else
    // The folder name has a quote, a blank and a trailing backslash.
    const QString directory = fFolder.filePath(QStringLiteral("pro\"grama \\")) + QLatin1Char('/');
#endif
    // The setup is looked for in download-files inside the program folder.
    ASSERT_TRUE(QDir().mkpath(directory + QStringLiteral("download-files")));
    makeScheduler(directory);
    const QString installPath = QStringLiteral("/opt/a\"b c\\");
    fSoftware.Config->WriteString(QStringLiteral("Desarrollo"), QStringLiteral("InstallPath"),
                                  installPath);
    // TABULIX_RUNNER is the path of the built runner, copied in as Runner.exe.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(TABULIX_RUNNER), directory + QStringLiteral("Runner.exe")));
    const QString installed = fFolder.filePath(QStringLiteral("instalado.txt"));
    const test::ScopedEnvironmentVariable record(test::kStandInRecord, installed.toLocal8Bit());
    const QString setup = test::CopyStandIn(directory + QStringLiteral("download-files"),
                                            QStringLiteral("zorUdari.exe"));

    fScheduler->LaunchRunner();
    // The real runner then starts the setup, which writes the record, so this wait is longer than
    // a launch alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(installed); }, 30000));
    // The setup receives /SILENT and /DIR= followed by the install path with its quote, blank and
    // final backslash unchanged.
    EXPECT_EQ(test::StandInRecord(installed), QStringList({setup, QStringLiteral("/SILENT"),
                                                           QStringLiteral("/DIR=") + installPath}));
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
}

TEST_F(UpdateSchedulerTest, AMissingRunnerIsReported) {
    // There is no Runner.exe in the program folder, so one box whose kind part is empty reports
    // the error.
    fScheduler->LaunchRunner();
    ASSERT_EQ(fPresenter.boxes().size(), 1);
    EXPECT_TRUE(
        fPresenter.boxes().first().startsWith(QStringLiteral("|Se ha producido un error: ")));
}

TEST_F(UpdateSchedulerTest, TheMenuDuringACheckDoesNothing) {
    fServer.serve(kVersionPath, {200, "", TestHttpServer::Response::NeverAnswer});
    // These are long enough for the check to still be waiting when the menu fires.
    fUpdate->SetTimeouts({1000, 1000}, {1000, 1000});
    bool busySeen = false;
    QTimer menu;
    menu.setSingleShot(true);
    QObject::connect(&menu, &QTimer::timeout, [&] {
        busySeen = fScheduler->Busy();
        fScheduler->acUpdateExecute();
    });
    fScheduler->Start();
    menu.start(300); // the check, started at 50 ms, is still waiting
    // Waits until the menu has fired during the check and the check has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return busySeen && !fScheduler->Busy(); }, 5000));
    // The menu started no second check, the ended check showed no box, and the timer still runs.
    EXPECT_EQ(checks(), 1);
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());
}

TEST_F(UpdateSchedulerTest, StopEndsARunningCheckWithoutAQuestion) {
    fServer.serve(kVersionPath, {200, "", TestHttpServer::Response::NeverAnswer});
    fUpdate->SetTimeouts({60000, 60000}, {60000, 60000});
    // The check runs its own loop, where the window's events (here a timer) still arrive.
    bool busySeen = false;
    fScheduler->Start();
    QTimer::singleShot(300, fScheduler.get(), [&] {
        busySeen = fScheduler->Busy();
        // Stop, called from inside the check's loop, ends the check long before the timeouts set
        // above.
        fScheduler->Stop();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return busySeen && !fScheduler->Busy(); }, 5000));
    EXPECT_EQ(checks(), 1);
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    // The timer stays off, and the menu shows nothing afterwards.
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
    fScheduler->acUpdateExecute();
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
}

TEST_F(UpdateSchedulerTest, StopEndsARunningDownloadAndSavesNothing) {
    const QByteArray setup(300000, 's');
    fRepository.publishVersionFile(test::VersionFile("1.0.5.0", setup));
    // The setup response stops halfway, which keeps the download running until Stop.
    fServer.serve(kSetupPath, {200, setup, TestHttpServer::Response::StallHalfway});
    fUpdate->SetTimeouts({60000, 60000}, {60000, 60000});
    QSignalSpy closeRequested(fScheduler.get(), &UpdateScheduler::closeRequested);
    fPresenter.answer(true);
    bool downloadSeen = false;
    fScheduler->Start();
    QTimer::singleShot(500, fScheduler.get(), [&] {
        // Confirms that the stop fell during the download, with the setup requested once.
        downloadSeen = fUpdate->Downloading() && fServer.requests(kSetupPath) == 1;
        fScheduler->Stop();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloadSeen && !fUpdate->Downloading(); }, 5000));
    // Gives a late closeRequested a chance to arrive before it is counted.
    QTest::qWait(20);
    EXPECT_EQ(closeRequested.count(), 0);
    EXPECT_FALSE(fScheduler->RunSetup());
    // No partial file is left in download-files.
    EXPECT_TRUE(test::FolderEntries(fFolder.filePath(QStringLiteral("download-files"))).isEmpty());
}

// Every way a version file can fail its signature, and a setup that is not the one
// the signed file names: nothing is downloaded or saved, no runner is asked for, and
// the user is told why.
TEST_F(UpdateSchedulerTest, OnlyTheMakersSignedSetupIsHandedToTheRunner) {
    const QByteArray setup = "#!/bin/sh\nexit 0\n";
    // The version file is built for this setup; the signature below is made over exactly these
    // bytes.
    const QByteArray file = test::VersionFile("1.0.5.0", setup);
    const test::SigningKey otherKey;
    const struct {
        const char* name;
        QByteArray versionFile;
        Response signature;
        QByteArray served; // the setup on the server
        bool accepted;
    } cases[] = {
        {"good signature", file, {200, fKey.sign(file)}, setup, true},
        {"wrong key", file, {200, otherKey.sign(file)}, setup, false},
        {"changed version file",
         test::VersionFile("1.0.5.1", "ajeno"),
         {200, fKey.sign(file)},
         "ajeno",
         false},
        {"changed setup", file, {200, fKey.sign(file)}, "#!/bin/sh\necho ajeno\n", false},
        {"missing signature", file, {404, "no"}, setup, false},
    };
    for (const auto& c : cases) {
        makeScheduler(fFolder.path() + QLatin1Char('/'));
        // Clears the boxes of the previous case.
        fPresenter.fShown.clear();
        // Counts the setup requests before this case, to show that refused signatures download
        // nothing.
        const int setupRequests = fServer.requests(kSetupPath);
        // Each path is served directly, so any version file, signature and setup can be paired.
        fServer.serve(kVersionPath, c.versionFile);
        fServer.serve(fRepository.signaturePath(), c.signature);
        fServer.serve(kSetupPath, c.served);
        QSignalSpy closeRequested(fScheduler.get(), &UpdateScheduler::closeRequested);
        fPresenter.answer(true); // to "No existen nuevas actualizaciones..." as well
        fScheduler->acUpdateExecute();
        // Lets queued signals arrive before the checks.
        QTest::qWait(20);
        const QString downloadFolder = fFolder.filePath(QStringLiteral("download-files"));
        EXPECT_EQ(fScheduler->RunSetup(), c.accepted) << c.name;
        EXPECT_EQ(closeRequested.count(), c.accepted ? 1 : 0) << c.name;
        ASSERT_FALSE(fPresenter.boxes().isEmpty()) << c.name;
        if (c.accepted) {
            EXPECT_EQ(fPresenter.boxes(), QStringList{kNewVersionQuestion}) << c.name;
            EXPECT_EQ(test::ReadTestFile(downloadFolder + QStringLiteral("/zorUdari.exe")), setup);
            // The file is removed so that the next case's empty-folder check holds.
            QFile::remove(downloadFolder + QStringLiteral("/zorUdari.exe"));
            continue;
        }
        // A refused case saves nothing in download-files.
        EXPECT_TRUE(test::FolderEntries(downloadFolder).isEmpty()) << c.name;
        EXPECT_TRUE(fPresenter.boxes().last().startsWith(
            QStringLiteral("Error|No se ha podido descargar la actualización.\r")))
            << c.name << ": " << fPresenter.boxes().join(u'\n').toStdString();
        // Only a changed setup is downloaded before it is refused, and its message does not
        // mention the signature. The other cases stop at the signature and say so.
        if (QByteArray(c.name) != "changed setup") {
            EXPECT_EQ(fServer.requests(kSetupPath), setupRequests) << c.name;
            EXPECT_TRUE(fPresenter.boxes().last().contains(QStringLiteral("firma"))) << c.name;
        }
    }
}

// What a server puts in its version file reaches the user as text, never as markup
// (a heading, a link that would open the server's address).
TEST_F(UpdateSchedulerTest, ServerTextIsShownAsPlainText) {
    widgets::QtMessagePresenter boxes;
    // Real Qt message boxes replace the recording presenter for this test.
    platform::SetMessagePresenter(&boxes);
    widgets::QtMessagePresenter::clearAnswers();
    fRepository.publishVersionFile("<version><h1>x</h1><a href='http://evil'>y</a></version>");
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QTimer closer;
    // Every 20 ms the closer looks for the modal box. Once it finds one, it records the box's
    // format and text and presses Ok.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        format = box->textFormat();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(20);
    // Returns once the closer has pressed Ok on the box.
    fScheduler->acUpdateExecute();
    closer.stop();
    // The recording presenter is put back for the tests that follow.
    platform::SetMessagePresenter(&fPresenter);
    widgets::QtMessagePresenter::clearAnswers();
    // In plain text the markup is shown as characters and is not rendered.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_TRUE(text.contains(QStringLiteral("<H1>X</H1><A HREF='HTTP://EVIL'>Y</A>")))
        << text.toStdString();
}

// While the window holds the checks back, a tick asks nothing and the menu does
// nothing; the check comes once the hold is over.
TEST_F(UpdateSchedulerTest, HeldBackTicksAskNothingUntilTheHoldEnds) {
    makeScheduler(fFolder.path() + QLatin1Char('/'), UpdateScheduler::Timing{50, 300000, 10, 100});
    fRepository.publish("1.0.5.0", "#!/bin/sh\nexit 0\n");
    bool held = true;
    int looks = 0;
    // The hold callback counts how often it is asked and returns the current hold.
    fScheduler->SetHoldBack([&] {
        ++looks;
        return held;
    });
    fScheduler->Start();
    // Three looks mean that at least three ticks were held back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return looks >= 3; }, 5000));
    // The menu does nothing during the hold either: no check, no signature request, no box.
    fScheduler->acUpdateExecute();
    EXPECT_EQ(checks(), 0);
    EXPECT_EQ(fServer.requests(fRepository.signaturePath()), 0);
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());

    fPresenter.answer(false);
    // Releasing the hold lets a later tick check and ask.
    held = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fPresenter.boxes().isEmpty(); }, 5000));
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(fPresenter.boxes(), QStringList{kNewVersionQuestion});
}

// A hold that begins while a check runs keeps its question until the hold is over.
TEST_F(UpdateSchedulerTest, AHoldThatBeginsDuringTheCheckDelaysTheQuestion) {
    makeScheduler(fFolder.path() + QLatin1Char('/'), UpdateScheduler::Timing{50, 300000, 10, 100});
    fRepository.publish("1.0.5.0", "#!/bin/sh\nexit 0\n");
    bool released = false;
    // The hold begins once the version file has been requested, so the check runs and then waits
    // to ask.
    fScheduler->SetHoldBack([&] { return checks() > 0 && !released; });
    fScheduler->Start();
    // The check is over, yet nothing is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks() == 1 && !fScheduler->Busy(); }, 5000));
    // Another 300 ms of hold still bring no question, and the timer keeps running.
    QTest::qWait(300);
    EXPECT_TRUE(fPresenter.boxes().isEmpty());
    EXPECT_TRUE(fScheduler->tiUpdate().isActive());

    fPresenter.answer(false);
    released = true;
    // The question arrives after the release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fPresenter.boxes().isEmpty(); }, 5000));
    EXPECT_EQ(fPresenter.boxes(), QStringList{kNewVersionQuestion});
    // Answering no stopped the timer.
    QTest::qWait(200);
    EXPECT_FALSE(fScheduler->tiUpdate().isActive());
}
