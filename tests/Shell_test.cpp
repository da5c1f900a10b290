#include "environment/ekEntornoFunc.h"
#include "platform/Shell.h"
#include "support/ScopedEnvironmentVariable.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using namespace tabulix;

namespace {

// A desktop opener of our own, first on PATH: it writes the argument it was
// given to a file, so the test sees exactly what the desktop would have opened.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fDir.isValid());
        QFile opener(fDir.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                .arg(openedFile())
                .toUtf8());
        opener.close();
        ASSERT_TRUE(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
        fPath.emplace("PATH", fDir.path().toUtf8() + ':' + qgetenv("PATH"));
    }

    QString openedFile() const { return fDir.filePath(QStringLiteral("abierto")); }

    // What the opener was asked to open; empty after ten seconds without an answer.
    QString opened() const {
        QDeadlineTimer deadline(10000);
        QFile file(openedFile());
        while (!file.exists() && !deadline.hasExpired())
            QThread::msleep(20);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir fDir;
    std::optional<test::ScopedEnvironmentVariable> fPath;
};

TEST_F(ShellTest, SendMailToOpensTheMailtoAddress) {
    SendMailTo(QStringLiteral("soporte@morvasen.es"), QStringLiteral("Contacto sobre Tabulix"),
               QString());
    EXPECT_EQ(opened(),
              QStringLiteral("mailto:soporte@morvasen.es?subject=Contacto%20sobre%20Tabulix"));
}

TEST_F(ShellTest, OpenUrlHandsTheAddressOver) {
    EXPECT_TRUE(platform::OpenUrl(QStringLiteral("https://www.morvasen.es/tabulix?v=1&x=2")));
    EXPECT_EQ(opened(), QStringLiteral("https://www.morvasen.es/tabulix?v=1&x=2"));
}

// A relative name is made absolute, so a file named like an option stays a file.
TEST_F(ShellTest, OpenDocumentPassesAnAbsolutePath) {
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(fDir.path()));
    const bool started = platform::OpenDocument(QStringLiteral("--help"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(started);
    EXPECT_EQ(opened(), fDir.filePath(QStringLiteral("--help")));
}

TEST_F(ShellTest, WithoutAnOpenerNothingStarts) {
    QTemporaryDir emptyFolder;
    test::ScopedEnvironmentVariable path("PATH", emptyFolder.path().toUtf8());
    EXPECT_FALSE(platform::OpenUrl(QStringLiteral("mailto:a@x.es")));
}

} // namespace
