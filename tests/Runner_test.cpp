#include "platform/Error.h"
#include "platform/Processes.h"
#include "support/QtPrinters.h"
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

QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

void makeExecutable(const QString& path) {
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

} // namespace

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

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        ASSERT_TRUE(QDir(fFolder.path()).mkpath(QStringLiteral("download-files")));
    }

    // A setup that writes down the words it was given.
    QString writeSetup(bool executable = true) {
        const QString path = test::WriteTestFile(
            fFolder.filePath(QStringLiteral("download-files")), QStringLiteral("zorUdari.exe"),
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(installed()).toUtf8());
        if (executable)
            makeExecutable(path);
        return path;
    }
    QString installed() const { return fFolder.filePath(QStringLiteral("instalado.txt")); }
    QString log() const {
        return QString::fromUtf8(
            test::ReadTestFile(fFolder.filePath(QStringLiteral("Runner.log"))));
    }

    QTemporaryDir fFolder;
};

TEST_F(RunnerTest, RunsTheSetupSilentlyAndLogsIt) {
    writeSetup();
    EXPECT_EQ(RunRunner(words("/SILENT-SETUP|-InstallPath=/opt/Tabulix nuevo|Exe=tabulix|"
                              "ExeSetup=zorUdari.exe"),
                        fFolder.path()),
              0);
    EXPECT_EQ(test::ReadTestFile(installed()), QByteArray("/SILENT\n/DIR=/opt/Tabulix nuevo\n"));
    EXPECT_TRUE(log().contains(QStringLiteral("Instalación terminada"))) << log().toStdString();
}

TEST_F(RunnerTest, WaitsUntilTheProgramHasEnded) {
    writeSetup();
    // The program: a copy of sleep under the program's name in the runner's folder.
    const QString program = fFolder.filePath(QStringLiteral("tabulix"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    makeExecutable(program);
    QProcess running;
    running.start(program, {QStringLiteral("1")});
    ASSERT_TRUE(running.waitForStarted());
    // The same file however its path is spelled; an equal copy elsewhere is another program.
    ASSERT_TRUE(QDir(fFolder.path()).mkdir(QStringLiteral("otra")));
    const QString copy = fFolder.filePath(QStringLiteral("otra/tabulix"));
    ASSERT_TRUE(QFile::copy(program, copy));
    const struct {
        QString path;
        bool running;
    } spellings[] = {
        {program, true},
        {fFolder.filePath(QStringLiteral("otra/../tabulix")), true},
        {fFolder.filePath(QStringLiteral("./tabulix")), true},
        {copy, false},
        {fFolder.filePath(QStringLiteral("no-existe")), false},
    };
    for (const auto& s : spellings)
        ASSERT_EQ(platform::IsProgramRunning(s.path), s.running) << s.path.toStdString();

    EXPECT_EQ(RunRunner(words("/SILENT-SETUP|Exe=tabulix|ExeSetup=zorUdari.exe"), fFolder.path(),
                        {10000, 20, 10000}),
              0);
    EXPECT_TRUE(running.waitForFinished(0)) << "the setup ran while the program was running";
    EXPECT_TRUE(QFileInfo::exists(installed()));
}

TEST_F(RunnerTest, GivesUpWhenTheProgramDoesNotEnd) {
    writeSetup();
    const QString program = fFolder.filePath(QStringLiteral("tabulix"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    makeExecutable(program);
    QProcess running;
    running.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());

    EXPECT_EQ(RunRunner(words("/SILENT-SETUP|Exe=tabulix|ExeSetup=zorUdari.exe"), fFolder.path(),
                        {300, 20, 10000}),
              3);
    EXPECT_FALSE(QFileInfo::exists(installed()));
    running.kill();
    running.waitForFinished();
}

TEST_F(RunnerTest, AMissingOrPlainSetupIsNotRun) {
    EXPECT_EQ(RunRunner(words("/SILENT-SETUP|Exe=tabulix|ExeSetup=zorUdari.exe"), fFolder.path()),
              4);
    writeSetup(false);
    EXPECT_EQ(RunRunner(words("/SILENT-SETUP|Exe=tabulix|ExeSetup=zorUdari.exe"), fFolder.path()),
              4);
    EXPECT_FALSE(QFileInfo::exists(installed()));
    EXPECT_TRUE(log().contains(QStringLiteral("no es ejecutable")));
}

TEST_F(RunnerTest, TheBuiltRunnerRefusesAMalformedCommandLine) {
    const QString runner = fFolder.filePath(QStringLiteral("Runner_temp.exe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABULIX_RUNNER), runner));
    writeSetup();
    QProcess process;
    process.start(runner, {QStringLiteral("/SILENT-SETUP"), QStringLiteral("Exe=tabulix")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Falta el argumento «ExeSetup=...»")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Uso: Runner_temp.exe /SILENT-SETUP")));
    EXPECT_TRUE(log().contains(QStringLiteral("Línea de órdenes rechazada")));
    EXPECT_FALSE(QFileInfo::exists(installed()));
}
