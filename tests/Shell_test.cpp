/*
 * Checks that addresses reach the opener program found on PATH, which the fixture's
 * RecordingOpener captures. SendMailTo builds a mailto address with a percent-encoded subject,
 * OpenUrl passes an address on unchanged, and OpenUrl returns false when PATH holds no opener.
 */
#include "environment/ekEntornoFunc.h"
#include "platform/Shell.h"
#include "support/RecordingOpener.h"
#include "support/ScopedEnvironmentVariable.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace tabulix;

namespace {

// Each test with the recording opener first on PATH.
class ShellTest : public ::testing::Test {
protected:
    QString opened() { return fOpener.takeOpened(); }

    test::RecordingOpener fOpener;
};

TEST_F(ShellTest, SendMailToOpensTheMailtoAddress) {
    SendMailTo(QStringLiteral("soporte@morvasen.es"), QStringLiteral("Contacto sobre Tabulix"),
               QString());
    // The space becomes %20, and an empty body adds no body parameter.
    EXPECT_EQ(opened(),
              QStringLiteral("mailto:soporte@morvasen.es?subject=Contacto%20sobre%20Tabulix"));
}

TEST_F(ShellTest, OpenUrlHandsTheAddressOver) {
    EXPECT_TRUE(platform::OpenUrl(QStringLiteral("https://www.morvasen.es/tabulix?v=1&x=2")));
    EXPECT_EQ(opened(), QStringLiteral("https://www.morvasen.es/tabulix?v=1&x=2"));
}

TEST_F(ShellTest, WithoutAnOpenerNothingStarts) {
    QTemporaryDir emptyFolder;
    test::ScopedEnvironmentVariable path("PATH", emptyFolder.path().toUtf8());
    // With an empty folder as PATH there is no program to start.
    EXPECT_FALSE(platform::OpenUrl(QStringLiteral("mailto:a@x.es")));
}

} // namespace
