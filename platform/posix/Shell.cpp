/*
 * Opens URLs and documents with xdg-open. OpenUrl starts it through StartProgram.
 * OpenDocumentQuietly spawns it directly, with its standard streams on /dev/null, and then polls
 * for its exit for up to waitMs milliseconds.
 */
#include "platform/Shell.h"

#include "platform/Process.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tabulix::platform {
namespace {

bool openWithDesktop(const QString& argument) {
    // Only whether xdg-open could be started is reported, not whether it managed to open anything.
    return StartProgram(QStringLiteral("xdg-open"), {argument}, false).started;
}

} // namespace

bool OpenUrl(const QString& url) {
    return openWithDesktop(url);
}

bool OpenDocumentQuietly(const QString& path, int waitMs) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    const QByteArray program = QFile::encodeName(opener);
    const QByteArray argument = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null and writes its output and errors there, so nothing it prints
    // reaches our terminal.
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null",
                                         descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    // A session of its own: the program it starts outlives us and our terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* arguments[] = {const_cast<char*>(program.constData()),
                         const_cast<char*>(argument.constData()), nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.constData(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    constexpr int kPollMs = 20;
    // Polls every 20 ms. With waitMs 100 the child is checked at 0, 20, 40, 60, 80 and 100 ms,
    // with a sleep after each check, so about 120 ms pass before giving up.
    for (int waited = 0; waited <= waitMs; waited += kPollMs) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        QThread::msleep(kPollMs);
    }
    // A child still running after the wait is taken as success; it is not waited for again here.
    return true;
}

bool PreferSystemFileDialog() {
    return false;
}

} // namespace tabulix::platform
