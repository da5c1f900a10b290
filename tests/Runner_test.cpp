/*
 * Tests for the update runner: how it reads its command line, and how RunRunner, given a folder,
 * waits for the program and then starts the setup found in that folder's "download-files". Each
 * test gets a fresh temporary folder; the setup copied there writes the words it received to
 * "instalado.txt", named through an environment variable, so that file's existence shows the setup
 * ran. The exit codes the tests expect are 0 for an installation, 3 when the program keeps
 * running, 4 for a missing or non-executable setup, 5 when the setup cannot start, and 2 from the
 * built runner for a refused command line.
 */
#include "platform/Error.h"
#include "platform/Processes.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestFiles.h"
#include "update/Runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

// Splits on '|' and drops empty parts, so "" gives an empty list, while "Exe=" stays a word whose
// value is empty.
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

} // namespace

// The accepted shape is "/SILENT-SETUP", an optional "-InstallPath=", then "Exe=" and "ExeSetup="
// in that order; without "-InstallPath=" the path comes back empty.
TEST(RunnerArguments, AcceptsTheProgramsCommandLine) {
    const RunnerArguments plain =
        ParseRunnerArguments(words("/SILENT-SETUP|Exe=tabulix|ExeSetup=zorUdari.exe"));
    EXPECT_EQ(plain.installPath, QString());
    EXPECT_EQ(plain.exe, QStringLiteral("tabulix"));
    EXPECT_EQ(plain.exeSetup, QStringLiteral("zorUdari.exe"));
    const RunnerArguments withPath = ParseRunnerArguments(
        words("/SILENT-SETUP|-InstallPath=D:\\Dev\\Tabulix|Exe=Tabulix.exe|ExeSetup=zorUdari.exe"));
    EXPECT_EQ(withPath.installPath, QStringLiteral("D:\\Dev\\Tabulix"));
    EXPECT_EQ(withPath.exe, QStringLiteral("Tabulix.exe"));
}

TEST(RunnerArguments, RefusesAnythingElse) {
    // Each line breaks one rule: no words, another switch, no switch, a missing, reordered, extra
    // or empty argument, "-InstallPath=" after "Exe=", or a name that climbs with "..".
    const char* const refused[] = {
        "",
        "/SILENT|Exe=tabulix|ExeSetup=zorUdari.exe",
        "Exe=tabulix|ExeSetup=zorUdari.exe",
        "/SILENT-SETUP|ExeSetup=zorUdari.exe",
        "/SILENT-SETUP|Exe=tabulix",
        "/SILENT-SETUP|ExeSetup=zorUdari.exe|Exe=tabulix",
        "/SILENT-SETUP|Exe=tabulix|ExeSetup=zorUdari.exe|más",
        "/SILENT-SETUP|Exe=tabulix|-InstallPath=/opt|ExeSetup=zorUdari.exe",
        "/SILENT-SETUP|-InstallPath=|Exe=tabulix|ExeSetup=zorUdari.exe",
        "/SILENT-SETUP|Exe=|ExeSetup=zorUdari.exe",
        "/SILENT-SETUP|Exe=../tabulix|ExeSetup=zorUdari.exe",
        "/SILENT-SETUP|Exe=tabulix|ExeSetup=../../bin/sh",
        "/SILENT-SETUP|Exe=tabulix|ExeSetup=..",
    };
    for (const char* line : refused)
        EXPECT_THROW(ParseRunnerArguments(words(line)), Error) << line;
}

// The program's file name as the runner is told it: with its suffix on Windows.
#ifdef Q_OS_WIN
const QString kProgram = QStringLiteral("tabulix.exe");
#else
// Must match the name startProgram copies the program under, or the runner would not see it
// running.
const QString kProgram = QStringLiteral("tabulix");
#endif

class RunnerTest : public ::testing::Test {
protected:
    // An ASSERT here stops the test before its body runs, so no test works without the folder that
    // writeSetup fills.
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        ASSERT_TRUE(QDir(fFolder.path()).mkpath(QStringLiteral("download-files")));
    }

    // A setup that writes down the words it was given.
    QString writeSetup() {
        // The file name matches the "ExeSetup=" word of runnerWords, which is how the runner finds
        // it.
        return test::CopyStandIn(fFolder.filePath(QStringLiteral("download-files")),
                                 QStringLiteral("zorUdari.exe"));
    }
    // The program, still running for the given seconds.
    void startProgram(QProcess& running, int seconds) {
        // The program goes in the folder root, the same folder handed to RunRunner, and takes its
        // running time in seconds as its only argument.
        const QString program = test::CopyStandIn(fFolder.path(), kProgram);
        running.start(program, {QString::number(seconds)});
        ASSERT_TRUE(running.waitForStarted());
    }
    // With a null installPath the "-InstallPath=" word is left out.
    QStringList runnerWords(const char* installPath = nullptr) const {
        QStringList words{QStringLiteral("/SILENT-SETUP")};
        if (installPath)
            words << QStringLiteral("-InstallPath=") + QString::fromUtf8(installPath);
        return words << QStringLiteral("Exe=") + kProgram
                     << QStringLiteral("ExeSetup=zorUdari.exe");
    }
    QString installed() const { return fFolder.filePath(QStringLiteral("instalado.txt")); }
    QString log() const {
        return QString::fromUtf8(
            test::ReadTestFile(fFolder.filePath(QStringLiteral("Runner.log"))));
    }

    QTemporaryDir fFolder;
    // Declared after fFolder because members are built in declaration order and installed() reads
    // fFolder.
    const test::ScopedEnvironmentVariable fRecord{test::kStandInRecord, installed().toLocal8Bit()};
};

TEST_F(RunnerTest, RunsTheSetupSilentlyAndLogsIt) {
    const QString setup = writeSetup();
    // The record holds the setup's path first, then "/SILENT" and the install path passed on as
    // "/DIR=".
    EXPECT_EQ(RunRunner(runnerWords("C:\\Program Files\\Tabulix nuevo"), fFolder.path()), 0);
    EXPECT_EQ(test::StandInRecord(installed()),
              QStringList({setup, QStringLiteral("/SILENT"),
                           QStringLiteral("/DIR=C:\\Program Files\\Tabulix nuevo")}));
    EXPECT_TRUE(log().contains(QStringLiteral("Instalación terminada"))) << log().toStdString();
}

TEST_F(RunnerTest, WaitsUntilTheProgramHasEnded) {
    writeSetup();
    QProcess running;
    startProgram(running, 1);
    // The same file however its path is spelled; an equal copy elsewhere is another program.
    ASSERT_TRUE(QDir(fFolder.path()).mkdir(QStringLiteral("otra")));
    const QString program = fFolder.filePath(kProgram);
    const QString copy = fFolder.filePath(QStringLiteral("otra/") + kProgram);
    ASSERT_TRUE(QFile::copy(program, copy));
    const struct {
        QString path;
        bool running;
    } spellings[] = {
        {program, true},
        {fFolder.filePath(QStringLiteral("otra/../") + kProgram), true},
        {fFolder.filePath(QStringLiteral("./") + kProgram), true},
        {QDir::toNativeSeparators(program), true},
        {copy, false},
        {fFolder.filePath(QStringLiteral("no-existe")), false},
    };
    // A running program is matched as a file: other spellings of its path count, while an
    // identical copy in another folder or a missing path does not.
    for (const auto& s : spellings)
        ASSERT_EQ(platform::IsProgramRunning(s.path), s.running) << s.path.toStdString();

    EXPECT_EQ(RunRunner(runnerWords(), fFolder.path(), {10000, 20, 10000}), 0);
    // waitForFinished(0) succeeds only if the program had already ended when RunRunner returned,
    // so the setup could not have run beside it.
    EXPECT_TRUE(running.waitForFinished(0)) << "the setup ran while the program was running";
    EXPECT_TRUE(QFileInfo::exists(installed()));
}

TEST_F(RunnerTest, GivesUpWhenTheProgramDoesNotEnd) {
    writeSetup();
    QProcess running;
    startProgram(running, 30);

    // A program still running for 30 seconds makes the runner return 3 without starting the setup.
    EXPECT_EQ(RunRunner(runnerWords(), fFolder.path(), {300, 20, 10000}), 3);
    EXPECT_FALSE(QFileInfo::exists(installed()));
    // The program would otherwise outlive the test and its temporary folder.
    running.kill();
    running.waitForFinished();
}

TEST_F(RunnerTest, AMissingPlainOrBrokenSetupIsNotInstalled) {
    // No setup has been written yet.
    EXPECT_EQ(RunRunner(runnerWords(), fFolder.path()), 4);
    EXPECT_TRUE(log().contains(QStringLiteral("no es ejecutable")));
    const QString setup = writeSetup();
#ifndef Q_OS_WIN
    // Without the right to run it (Windows tells a program by its name alone).
    QFile::setPermissions(setup, QFile::permissions(setup) &
                                     ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                       QFileDevice::ExeGroup | QFileDevice::ExeOther));
    // Without any execute permission the setup counts as missing, still code 4.
    EXPECT_EQ(RunRunner(runnerWords(), fFolder.path()), 4);
#endif
    // Not a program at all, though its name says so.
    test::WriteTestFile(fFolder.filePath(QStringLiteral("download-files")),
                        QStringLiteral("zorUdari.exe"), "esto no es un programa\n");
    // Text overwrites the setup and the owner's execute bit comes back, so the failure is now at
    // start-up: code 5.
    QFile::setPermissions(setup, QFile::permissions(setup) | QFileDevice::ExeOwner);
    EXPECT_EQ(RunRunner(runnerWords(), fFolder.path()), 5);
    EXPECT_TRUE(log().contains(QStringLiteral("No se ha podido iniciar el instalador")))
        << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(installed()));
}

TEST_F(RunnerTest, TheBuiltRunnerRefusesAMalformedCommandLine) {
    // The built runner runs from the test folder, where the test then looks for its Runner.log,
    // and the usage message is expected to name it by this copy's file name.
    const QString runner = fFolder.filePath(QStringLiteral("Runner_temp.exe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABULIX_RUNNER), runner));
    writeSetup();
    QProcess process;
    process.start(runner, {QStringLiteral("/SILENT-SETUP"), QStringLiteral("Exe=tabulix")});
    ASSERT_TRUE(process.waitForFinished(30000));
    // "ExeSetup=" is missing, so the runner exits with 2, writes the reason and the usage to
    // standard error, and never starts the setup.
    EXPECT_EQ(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Falta el argumento «ExeSetup=...»")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Uso: Runner_temp.exe /SILENT-SETUP")));
    EXPECT_TRUE(log().contains(QStringLiteral("Línea de órdenes rechazada")));
    EXPECT_FALSE(QFileInfo::exists(installed()));
}
