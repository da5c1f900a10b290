/*
 * Tests RunProgram, which runs a command line either detached or waiting for it to end. When the
 * program cannot start, it shows one message box through the platform's message presenter and
 * returns false. The fixture installs a QtMessagePresenter for each test and clears its recorded
 * boxes and queued answers before and after, so shownBoxes holds only what the test caused. Each
 * box is recorded as text whose message follows the first '|'.
 */
#include "environment/ekEntornoFunc.h"
#include "widgets/MessageBoxesGui.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

// Waits for a detached program to leave its trace; false after ten seconds.
bool waitForFile(const QString& path) {
    // Polls every 20 ms until the file appears or ten seconds have passed.
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

class RunProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        platform::SetMessagePresenter(&fPresenter);
        widgets::QtMessagePresenter::clearAnswers();
    }
    void TearDown() override {
        widgets::QtMessagePresenter::clearAnswers();
        platform::SetMessagePresenter(nullptr);
    }

    QString path(const QString& name) const { return fDir.filePath(name); }

    QTemporaryDir fDir;
    widgets::QtMessagePresenter fPresenter;
};

TEST_F(RunProgramTest, ProgramThatCannotStartShowsTheReason) {
    QFile notExecutable(path(QStringLiteral("datos.txt")));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    QFile noFormat(path(QStringLiteral("sin-formato")));
    ASSERT_TRUE(noFormat.open(QIODevice::WriteOnly));
    noFormat.write("esto no es un programa\n");
    noFormat.close();
    // Marked executable but holding plain text, so the lookup finds it and the system refuses to
    // start it.
    noFormat.setPermissions(noFormat.permissions() | QFileDevice::ExeOwner);

    const struct {
        const char* name;
        QString commandLine;
        QString message; // the box's text starts with it
    } cases[] = {
        {"missing path", "/no/existe/programa --opcion",
         "Se ha producido un error: No se encuentra el programa «/no/existe/programa»"},
        {"missing name", "programa-que-no-existe-en-tabulix",
         "Se ha producido un error: No se encuentra el programa "
         "«programa-que-no-existe-en-tabulix»"},
        {"folder", fDir.path(),
         "Se ha producido un error: El fichero «" + fDir.path() + "» no es un"},
        {"file without execute permission", path("datos.txt"),
         "Se ha producido un error: El fichero «" + path("datos.txt") + "» no es un"},
        {"file that is no program", path("sin-formato"),
         "Se ha producido un error: No se ha podido iniciar el programa «" + path("sin-formato") +
             "»: el sistema no lo ha podido poner en marcha"},
        {"empty command line", "   ",
         "Se ha producido un error: No se ha indicado ningún programa"},
    };
    // Every case is run both detached and waited for, and must give the same single box either
    // way.
    for (bool wait : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (wait ? " (waiting)" : ""));
            widgets::QtMessagePresenter::clearAnswers();
            // A queued answer lets the box return with no user present.
            widgets::QtMessagePresenter::setNextAnswer(QMessageBox::Ok);
            EXPECT_FALSE(RunProgram(c.commandLine, wait));
            ASSERT_EQ(widgets::QtMessagePresenter::shownBoxes().size(), 1);
            const QString box = widgets::QtMessagePresenter::shownBoxes().first();
            // section with index 1 drops the text before the first '|', so only the message is
            // compared.
            EXPECT_TRUE(box.section(QLatin1Char('|'), 1).startsWith(c.message))
                << box.toStdString();
        }
    }
}

TEST_F(RunProgramTest, StartsADetachedProgramWithQuotedArguments) {
    ASSERT_TRUE(QDir(fDir.path()).mkdir(QStringLiteral("con espacios")));
    const QString trace = path(QStringLiteral("con espacios/hecho"));
    // The quoted path holds a space and must reach touch as one argument; the file is waited for
    // because a detached run may return before touch has finished.
    EXPECT_TRUE(RunProgram(QStringLiteral("touch \"%1\"").arg(trace), false));
    EXPECT_TRUE(waitForFile(trace));
    EXPECT_TRUE(widgets::QtMessagePresenter::shownBoxes().isEmpty());
}

TEST_F(RunProgramTest, WaitsForTheProgramToEnd) {
    const QString trace = path(QStringLiteral("listo"));
    // The file is written only after a 0.3 second sleep, so finding it right after the call shows
    // RunProgram waited for the end.
    EXPECT_TRUE(
        RunProgram(QStringLiteral("sh -c \"sleep 0.3; echo listo > '%1'\"").arg(trace), true));
    QFile written(trace);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "returned before the program ended";
    EXPECT_EQ(written.readAll(), QByteArray("listo\n"));
}

// A waited-for program that reads its input gets an empty input instead of blocking us.
TEST_F(RunProgramTest, WaitedProgramDoesNotWaitForInput) {
    // cat reads its input until end of file, so this call returns only if that input ends at once.
    EXPECT_TRUE(RunProgram(QStringLiteral("cat"), true));
    EXPECT_TRUE(widgets::QtMessagePresenter::shownBoxes().isEmpty());
}

} // namespace
