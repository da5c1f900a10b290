/*
 * Tests the product's windows: the splash and its pause on activation, the picture it draws, and
 * the about box, which embeds the splash and frees it however it closes. It also covers the about
 * box's mail and web links, and the download progress window that refuses to close while a
 * download runs. product() gives every test the same tSoftware with a fixed title and full
 * version. processDeferredDeletes flushes pending deletions so QPointer checks can see windows
 * freed.
 */
#include "environment/ekEntornoClass.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/RecordingOpener.h"
#include "support/TestHttpServer.h"
#include "support/UpdateRepository.h"
#include "update/fUpdaterProgress.h"
#include "widgets/LinkLabel.h"
#include "windows/ProductArt.h"
#include "windows/fAcercaDe.h"
#include "windows/fSplash.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace tabulix;

namespace {

// Posted DeferredDelete events are sent first and the rest processed after, so widgets deleted
// later on closing are gone before the next check.
void processDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A function-level static, so the reference outlives every window built from it; both fields are
// set again on each call.
tSoftware& product() {
    static tSoftware software;
    software.Title = QStringLiteral("Tabulix");
    software.VerFull = QStringLiteral("1.0.4.12");
    return software;
}

} // namespace

TEST(Splash, ShowsVersionAndTitle) {
    TSplash splash(product());
    splash.SetPauseMs(0);
    // Before show the version reads only major.minor; once shown it gives all four parts.
    EXPECT_EQ(splash.VersionText(), QStringLiteral("Versión 1.0"));
    splash.show();
    EXPECT_EQ(splash.VersionText(), QStringLiteral("Versión 1.0.4.12"));
    EXPECT_EQ(splash.TitleText(), QStringLiteral("Tabulix"));
    // Two pixels wider and taller than the 514x274 picture.
    EXPECT_EQ(splash.size(), QSize(516, 276));
    EXPECT_TRUE(splash.isWindow());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Frameless yet not a tool window, so it keeps a taskbar button.
    EXPECT_FALSE(splash.windowFlags().testFlag(Qt::Tool)) << "it has a taskbar button";

    // The maker line, the web address and the version stand side by side, all visible.
    QList<QRect> row;
    // Labels are found by the start of their text; exactly three must match, each inside the
    // splash and none overlapping another.
    for (const QLabel* label : splash.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Power by Morvasen Software")) ||
            label->text().startsWith(QStringLiteral("www.morvasen.example")) ||
            label->text().startsWith(QStringLiteral("Versión ")))
            row.append(label->geometry());
    ASSERT_EQ(row.size(), 3);
    for (qsizetype i = 0; i < row.size(); ++i) {
        EXPECT_TRUE(splash.rect().contains(row[i])) << i;
        for (qsizetype j = i + 1; j < row.size(); ++j)
            EXPECT_FALSE(row[i].intersects(row[j])) << i << " " << j;
    }
}

TEST(Splash, PausesOnceWhenActivated) {
    TSplash splash(product());
    splash.SetPauseMs(10);
    splash.show();
    splash.activateWindow();
    // The pause starts on activation and is waited for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash.Paused(); }, 5000));
}

TEST(ProductArt, PicturesHaveTheirSizes) {
    EXPECT_EQ(SplashPicture().size(), QSize(514, 274));
    // Drawn, not blank: the corners differ from the middle.
    const QImage picture = SplashPicture().toImage();
    // A corner pixel and the one at (300, 100) must differ, so the picture is not one flat colour.
    EXPECT_NE(picture.pixel(2, 2), picture.pixel(300, 100));
}

TEST(AcercaDe, EmbedsTheSplashWithoutBorderOrPause) {
    QPointer<TAcercaDe> box = new TAcercaDe(product(), nullptr);
    box->show();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Acerca de ... "));
    EXPECT_EQ(box->size(), QSize(510, 415));
    // Inside the box the splash is a child widget at the top-left, with the same texts and no
    // pause.
    QPointer<TSplash> splash = box->EmbeddedSplash();
    ASSERT_TRUE(splash);
    EXPECT_FALSE(splash->isWindow());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->VersionText(), QStringLiteral("Versión 1.0.4.12"));
    EXPECT_EQ(splash->TitleText(), QStringLiteral("Tabulix"));
    EXPECT_EQ(splash->geometry().topLeft(), QPoint(0, 0));
    EXPECT_FALSE(splash->Paused());
    EXPECT_EQ(box->CloseButton()->text(), QStringLiteral("Cerrar"));
    EXPECT_EQ(box->CloseButton()->toolTip(), QStringLiteral("Cancelar "));
    box->activateWindow();
    // A 20 ms wait gives an activation pause the chance to start, which it must not.
    QTest::qWait(20);
    EXPECT_FALSE(splash->Paused());
    box->close();
    processDeferredDeletes();
    // Both pointers are null once deferred deletes run, so closing the box frees the splash with
    // it.
    EXPECT_TRUE(splash.isNull());
    EXPECT_TRUE(box.isNull());
}

TEST(AcercaDe, EveryWayOfClosingFreesBoxAndSplash) {
    // Three ways out: clicking the close button, calling close, and pressing Escape.
    const std::function<void(TAcercaDe&)> closers[] = {
        [](TAcercaDe& box) { QTest::mouseClick(box.CloseButton(), Qt::LeftButton); },
        [](TAcercaDe& box) { box.close(); },
        [](TAcercaDe& box) { QTest::keyClick(&box, Qt::Key_Escape); },
    };
    for (const auto& closeIt : closers) {
        // Opened as the menu opens it: modal, closed from within its own loop.
        QPointer<TSplash> splash;
        // Execute runs a modal loop and returns only when the box closes, so the closing is queued
        // as a zero-delay timer that runs inside that loop and finds the box through Current.
        QTimer::singleShot(0, [&] {
            TAcercaDe* box = TAcercaDe::Current();
            ASSERT_NE(box, nullptr);
            splash = box->EmbeddedSplash();
            EXPECT_TRUE(splash && splash->isVisible());
            closeIt(*box);
        });
        TAcercaDe::Execute(product(), nullptr);
        processDeferredDeletes();
        // After each way out, Current is cleared and the splash freed.
        EXPECT_EQ(TAcercaDe::Current(), nullptr);
        EXPECT_TRUE(splash.isNull());
    }
}

namespace {

// The about box's links, with the recording opener first on PATH.
class AcercaDeLinks : public ::testing::Test {
protected:
    QString waitOpened() { return fOpener.takeOpened(); }

    test::RecordingOpener fOpener;
};

} // namespace

TEST_F(AcercaDeLinks, MailAndWebLinks) {
    TAcercaDe box(product(), nullptr);
    box.show();
    EXPECT_EQ(box.MailLink()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(box.MailLink(), Qt::LeftButton);
    // The mail link opens a mailto address whose subject names the product, with spaces
    // percent-encoded.
    EXPECT_EQ(
        waitOpened(),
        QStringLiteral("mailto:contacto@morvasen.example?subject=Contacto%20sobre%20Tabulix"));
    QTest::mouseClick(box.WebLink(), Qt::LeftButton);
    EXPECT_EQ(waitOpened(), QStringLiteral("https://www.morvasen.example/"));
}

TEST(UpdaterProgress, CannotBeClosedWhileTheDownloadRuns) {
    ASSERT_EQ(TUpdaterProgress::Current(), nullptr);
    TransferProgress& progress = TUpdaterProgress::Presenter();
    // ShowFrom opens the window with the gauge from 0 to the given total; Process moves the gauge
    // to the amount done.
    progress.ShowFrom(1000);
    QPointer<TUpdaterProgress> window = TUpdaterProgress::Current();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Proceso de descarga de ficheros..."));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->Gauge()->maximum(), 1000);
    EXPECT_EQ(window->Gauge()->value(), 0);
    progress.Process(400);
    EXPECT_EQ(window->Gauge()->value(), 400);

    // close returns false and the window stays shown while the download counts as running.
    EXPECT_FALSE(window->close());
    processDeferredDeletes();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());

    // A second request reuses the window; an unknown size makes a busy bar.
    progress.ShowFrom(-1);
    EXPECT_EQ(TUpdaterProgress::Current(), window.data());
    EXPECT_EQ(window->Gauge()->maximum(), 0);
    // 6 GiB is past the gauge's int range; 3 GiB done must still show as half the gauge's maximum.
    progress.ShowFrom(qint64(6) << 30); // beyond the gauge's int range
    progress.Process(qint64(3) << 30);
    EXPECT_EQ(window->Gauge()->value() * 2, window->Gauge()->maximum());

    // CloseForm frees the window; afterwards Process and a second CloseForm do nothing.
    progress.CloseForm();
    processDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(TUpdaterProgress::Current(), nullptr);
    progress.Process(10); // no window: nothing happens
    progress.CloseForm();
}

TEST(UpdaterProgress, FollowsARealDownloadAndStaysOpenUntilItsEnd) {
    using Response = test::TestHttpServer::Response;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::TestHttpServer server;
    const test::SigningKey key;
    test::UpdateRepository repository(server, key, QStringLiteral("/"));
    const QByteArray setup(400000, 's');
    repository.publish("1.0.5.0", setup);
    // Half the setup, then silence until the stall time-out ends the download.
    server.serve(repository.setupPath(), {200, setup, Response::StallHalfway});
    platform::TIniFile config(folder.filePath(QStringLiteral("Config.ini")));
    TekUpdate update(config, QStringLiteral("1.0.4.12"), folder.path());
    update.SetVerBaseFileName(QStringLiteral("zorudari.xml"));
    update.SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
    update.SetRepository(server.url());
    update.SetTimeouts({5000, 500}, {5000, 500});
    update.SetTrustedKey(key.publicKey());
    update.SetProgressWindow(&TUpdaterProgress::Presenter());

    // Once the gauge has moved (however slow the machine), the user tries the close box.
    bool seenOpen = false;
    int seenValue = -1;
    QTimer attempt;
    // Every 20 ms, once the window exists and its gauge has moved, the timer stops itself, records
    // the gauge, tries to close the window and notes whether it is still the current, visible one.
    QObject::connect(&attempt, &QTimer::timeout, [&] {
        TUpdaterProgress* window = TUpdaterProgress::Current();
        if (!window || window->Gauge()->value() <= 0)
            return;
        attempt.stop();
        seenValue = window->Gauge()->value();
        window->close();
        seenOpen = TUpdaterProgress::Current() == window && window->isVisible();
    });
    attempt.start(20);
    // DownSetup fails on the stalled transfer; the refused close must have been seen while it ran.
    EXPECT_FALSE(update.DownSetup());
    EXPECT_TRUE(seenOpen);
    EXPECT_GT(seenValue, 0);
    processDeferredDeletes();
    // After the failed download and the deferred deletes, no progress window is left.
    EXPECT_EQ(TUpdaterProgress::Current(), nullptr);
}
