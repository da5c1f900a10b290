/*
 * Tests for the process window TekEntornoDlgProcess_ and the free functions that drive the single
 * window kept in ekEntornoDlgProcess_, plus RunWithProgress, which runs a BackgroundJob while that
 * window shows progress. Every test starts and ends with no such widget alive, deferred deletions
 * included, so a window left behind or deleted late shows up as a failure. The first tests check
 * the window's look, size and reuse; the later ones run jobs that report progress, are cancelled
 * by the user or by the application ending, or throw an error.
 */
#include "dialogs/ekEntornoDlgProcess.h"
#include "platform/Error.h"
#include "support/QtPrinters.h"
#include "threads/BackgroundJob.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tabulix;
using threads::BackgroundJob;
using threads::JobControl;

namespace {

// allWidgets still lists a window whose deletion is only posted, so the count includes windows
// that were closed but not yet deleted.
int ProcessWindowCount() {
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        if (qobject_cast<TekEntornoDlgProcess_*>(widget))
            ++count;
    return count;
}

// Counts the paint events of a widget and its children.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++fPaints;
        // Returning false lets each paint through; the filter only counts.
        return false;
    }
    int fPaints = 0;
};

// Every test starts and ends without a progress window, deleted ones included.
class ProcessWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ProcessWindowCount(), 0); }
    // Posted deletions run before the count, so a closed window gone by deleteLater is really gone
    // when the test checks.
    void TearDown() override {
        CloseProcessWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
        EXPECT_EQ(ProcessWindowCount(), 0);
    }
};

// Each text goes to the one window kept in the global, which is made by the first call and reused
// by the rest.
TEST_F(ProcessWindowTest, ThreeTextsMakeOneWindowShowingTheLast) {
    ShowProcessText(QStringLiteral("Creando Excel..."));
    TekEntornoDlgProcess_* first = ekEntornoDlgProcess_;
    ASSERT_TRUE(first);
    ShowProcessText(QStringLiteral("Generando excel..."));
    ShowProcessText(QStringLiteral("Aplicando formato..."));
    EXPECT_EQ(ekEntornoDlgProcess_, first);
    EXPECT_EQ(ProcessWindowCount(), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->lTexto->text(), QStringLiteral("Aplicando formato..."));
}

// With no window open, closing, hiding the gauge and setting progress are all expected to do
// nothing and create no window.
TEST_F(ProcessWindowTest, ClosingWithoutAWindowDoesNothing) {
    CloseProcessWindow();
    HideProcessGauge();
    SetProcessProgress(0.5);
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
    EXPECT_EQ(ProcessWindowCount(), 0);
}

// The global is null right after closing, but the widget stays alive until the posted deletions
// run; the next window is centred on the primary screen however the old one was moved.
TEST_F(ProcessWindowTest, AfterClosingTheNextTextOpensANewWindowCentredOnTheScreen) {
    ShowProcessText(QStringLiteral("uno"));
    ekEntornoDlgProcess_->move(5, 5);
    CloseProcessWindow();
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ProcessWindowCount(), 0);

    ShowProcessText(QStringLiteral("dos"));
    ASSERT_TRUE(ekEntornoDlgProcess_);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(ekEntornoDlgProcess_->geometry().center(), screen.center());
}

TEST_F(ProcessWindowTest, IsASmallFramelessWindowOnTopOfAllOthers) {
    ShowProcessText(QStringLiteral("Procesando"));
    TekEntornoDlgProcess_* window = ekEntornoDlgProcess_;
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->size(), QSize(465, 61));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Procesando..."));
    EXPECT_TRUE(window->Gauge1->isHidden());
    EXPECT_EQ(window->Image1->geometry(), QRect(15, 15, 32, 32));
    EXPECT_EQ(window->lTexto->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window->lTexto->font().pixelSize(), 13);

    // A white rectangle framed by two pixels, one pixel in from the edges.
    const QImage image = window->grab().toImage();
    const QColor frame(165, 172, 181);
    // Pixel (0, 0) lies outside the frame and shows the button colour; the frame is two pixels
    // thick starting at (1, 1), so (2, 30) and (463, 59), two in from the right and bottom of 465
    // by 61, are frame, and (3, 3) is already inside the white rectangle.
    EXPECT_EQ(image.pixelColor(0, 0), window->palette().color(QPalette::Button));
    EXPECT_EQ(image.pixelColor(1, 1), frame);
    EXPECT_EQ(image.pixelColor(2, 30), frame);
    EXPECT_EQ(image.pixelColor(463, 59), frame);
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(60, 5), QColor(Qt::white));
    // The hourglass is drawn in greys.
    const QColor glass = image.pixelColor(15 + 16, 15 + 3);
    EXPECT_NE(glass, QColor(Qt::white));
    EXPECT_EQ(glass.red(), glass.green());
    EXPECT_EQ(glass.green(), glass.blue());
}

// The gauge adds 12 pixels, 61 to 73. It sits at top 58, 12 high, and spans 465 - 6 = 459, inside
// the frame. SetProcessProgress shows the gauge again, and 0.25 sets it to a quarter of its
// maximum.
TEST_F(ProcessWindowTest, TheGaugeMakesTheWindowTallerAndHidingItGivesTheHeightBack) {
    ShowProcessText(QStringLiteral("Descargando"));
    TekEntornoDlgProcess_* window = ekEntornoDlgProcess_;
    window->SetGaugeVisible(true);
    EXPECT_EQ(window->height(), 73);
    EXPECT_FALSE(window->Gauge1->isHidden());
    // Under the text, inside the frame (two pixels, one in from the edges).
    EXPECT_EQ(window->Gauge1->geometry(), QRect(3, 58, 459, 12));
    EXPECT_LE(window->lTexto->geometry().bottom(), window->Gauge1->geometry().top());
    window->SetGaugeVisible(false);
    EXPECT_EQ(window->height(), 61);
    EXPECT_TRUE(window->Gauge1->isHidden());

    SetProcessProgress(0.25);
    EXPECT_EQ(window->height(), 73);
    EXPECT_EQ(window->Gauge1->value() * 4, window->Gauge1->maximum());
    HideProcessGauge();
    EXPECT_EQ(window->height(), 61);
}

TEST_F(ProcessWindowTest, ANewWindowIsNeitherRememberedNorShown) {
    // With true as second argument the window is returned without being stored in the global or
    // shown.
    TekEntornoDlgProcess_* window = ShowProcessWindow(QStringLiteral("aparte"), true);
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->lTexto->text(), QStringLiteral("aparte"));
    window->show();
    window->close(); // deletes itself
}

// Given a parent, the window becomes a child 300 - 20 = 280 wide, placed at x (300 - 280) / 2 = 10
// and y (200 - 61) / 2 = 69.5, truncated to 69.
TEST_F(ProcessWindowTest, WithAParentTheWindowIsCentredInsideIt) {
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    TekEntornoDlgProcess_* window = ShowProcessWindow(QStringLiteral("dentro"), false, &parent);
    EXPECT_EQ(window, ekEntornoDlgProcess_);
    EXPECT_EQ(window->parentWidget(), &parent);
    EXPECT_FALSE(window->isWindow());
    EXPECT_EQ(window->width(), 280);
    EXPECT_EQ(window->pos(), QPoint(10, 69));
    EXPECT_TRUE(window->isVisible());
    CloseProcessWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Long work -------------------------------------------------------------------------------

TEST_F(ProcessWindowTest, AJobsProgressMovesTheGaugeWhileTheWindowStaysPainted) {
    ShowProcessText(QStringLiteral("Preparando"));
    TekEntornoDlgProcess_* window = ekEntornoDlgProcess_;
    PaintCounter paints;
    window->installEventFilter(&paints);
    window->Gauge1->installEventFilter(&paints);
    QList<int> gauge;
    QObject::connect(window->Gauge1, &QProgressBar::valueChanged, [&](int v) { gauge.append(v); });

    // What the rest of the program sees while the job runs, looked at from this thread.
    bool alwaysVisible = true;
    bool alwaysModal = true;
    // Atomic because the job's thread reads it while this thread increments it.
    std::atomic<int> looks = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++looks;
        alwaysVisible = alwaysVisible && ekEntornoDlgProcess_ == window && window->isVisible();
        alwaysModal = alwaysModal && QApplication::activeModalWidget() == window;
    });
    watcher.start(5);

    // Each step waits for the window's thread to have looked once more, so a loaded machine
    // slows the job down instead of letting it end before the window was ever looked at.
    BackgroundJob job([&looks](const JobControl& control) {
        // Twenty-one reports, 0 to 1 in twentieths, so the gauge should end at its maximum.
        for (int step = 0; step <= 20; ++step) {
            control.report(step / 20.0);
            const int seen = looks;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (looks == seen && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Once the job ends, the window is closed and nothing stays modal.
    EXPECT_TRUE(RunWithProgress(job, QStringLiteral("Generando excel..."), false));
    watcher.stop();

    EXPECT_GT(looks, 3);
    EXPECT_TRUE(alwaysVisible);
    EXPECT_TRUE(alwaysModal);
    EXPECT_GT(gauge.size(), 5);
    EXPECT_TRUE(std::is_sorted(gauge.begin(), gauge.end()));
    ASSERT_FALSE(gauge.isEmpty());
    EXPECT_EQ(gauge.back(), window->Gauge1->maximum());
    EXPECT_GT(paints.fPaints, 5);
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr); // closed at the end
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// With true as third argument the window shows a Cancel button; the button or Escape cancels.
// report then throws JobCancelled, and rethrowing it ends the job as cancelled.
TEST_F(ProcessWindowTest, TheUserCancelsWithTheButtonOrEscape) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "button");
        std::atomic<bool> stopped{false};
        BackgroundJob job([&](const JobControl& control) {
            try {
                for (;;) {
                    control.report(0.5);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            } catch (const threads::JobCancelled&) {
                stopped = true;
                throw;
            }
        });
        bool buttonShown = false;
        QTimer::singleShot(50, [&] {
            // An assertion inside the lambda returns only from the lambda; buttonShown then stays
            // false and the test fails there.
            ASSERT_TRUE(ekEntornoDlgProcess_);
            QPushButton* cancel = ekEntornoDlgProcess_->btnCancelar;
            buttonShown = cancel->isVisible() && cancel->text() == QStringLiteral("Cancelar");
            if (escape)
                QTest::keyClick(ekEntornoDlgProcess_, Qt::Key_Escape);
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        EXPECT_FALSE(RunWithProgress(job, QStringLiteral("Cargando datos..."), true));
        EXPECT_TRUE(buttonShown);
        EXPECT_TRUE(stopped.load());
        EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
    }
}

// The error thrown on the job's thread comes back from RunWithProgress on this one, and the window
// is still closed and no longer modal.
TEST_F(ProcessWindowTest, AJobsErrorComesBackAndTheWindowIsClosed) {
    BackgroundJob job([](const JobControl& control) {
        control.report(0.3);
        throw Error(QStringLiteral("No se puede leer el fichero"));
    });
    try {
        RunWithProgress(job, QStringLiteral("Leyendo..."), true, true);
        // Reached only if RunWithProgress returned instead of throwing.
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No se puede leer el fichero"));
    }
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// With true as fourth argument the window outlives a job that ended well, becomes non-modal and
// hides its Cancel button; the next text reuses it, and TearDown closes it.
TEST_F(ProcessWindowTest, AKeptWindowStaysForTheNextStepWithoutBlockingTheProgram) {
    BackgroundJob job([](const JobControl& control) { control.report(1); });
    EXPECT_TRUE(RunWithProgress(job, QStringLiteral("Paso 1"), true, true));
    ASSERT_TRUE(ekEntornoDlgProcess_);
    EXPECT_TRUE(ekEntornoDlgProcess_->isVisible());
    EXPECT_EQ(ekEntornoDlgProcess_->windowModality(), Qt::NonModal);
    EXPECT_TRUE(ekEntornoDlgProcess_->btnCancelar->isHidden());
    ShowProcessText(QStringLiteral("Paso 2"));
    EXPECT_EQ(ekEntornoDlgProcess_->lTexto->text(), QStringLiteral("Paso 2"));
}

// Work that goes on until it is cancelled, and takes a moment to wind down after that:
// a caller that read its result before its end would see `ended` still false.
struct EndlessWork {
    std::atomic<bool> ended{false};
    // job is declared after ended, so ended already exists when the job's lambda uses it through
    // this.
    BackgroundJob job{[this](const JobControl& control) {
        try {
            for (;;) {
                control.report(0.5);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } catch (const threads::JobCancelled&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = true;
            throw;
        }
    }};
};

// Ending every loop of the thread makes RunWithProgress return false, and the job has been
// cancelled and has finished winding down, with ended set, before it returns.
TEST_F(ProcessWindowTest, WhenTheApplicationEndsItsLoopsTheJobIsStoppedBeforeAnythingReadsIt) {
    EndlessWork work;
    bool runningSeen = false;
    QTimer::singleShot(30, [&] {
        runningSeen = IsJobRunning();
        // What quitting or a logout does: every event loop of the thread ends.
        QCoreApplication::exit(0);
    });
    EXPECT_FALSE(RunWithProgress(work.job, QStringLiteral("Cargando los datos..."), true));
    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(work.job.isFinished());
    EXPECT_TRUE(work.job.wasCancelled());
    EXPECT_TRUE(work.ended.load());
    EXPECT_FALSE(IsJobRunning());
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
    // The application's loop clears the quit that every loop of this thread would obey.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// The check runs right after CancelRunningJobs returns, so it passes only if that call waited out
// the job's 50 millisecond wind-down.
TEST_F(ProcessWindowTest, CancellingTheRunningJobsWaitsForTheirEnd) {
    EndlessWork work;
    bool endedWhenCancelReturned = false;
    QTimer::singleShot(30, [&] {
        // What closing the program during the work does.
        CancelRunningJobs();
        endedWhenCancelReturned = work.ended && work.job.isFinished();
    });
    EXPECT_FALSE(RunWithProgress(work.job, QStringLiteral("Creando Excel..."), true));
    EXPECT_TRUE(endedWhenCancelReturned);
    EXPECT_FALSE(IsJobRunning());
    EXPECT_EQ(ekEntornoDlgProcess_, nullptr);
}

} // namespace
