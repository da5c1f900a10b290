#include "dialogs/ekEntornoDlgProcess.h"

#include "threads/BackgroundJob.h"
#include "widgets/PicturesGui.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace tabulix {

TekEntornoDlgProcess_* ekEntornoDlgProcess_ = nullptr;

namespace {

const QColor kFrameColour(165, 172, 181);
// The frame, two pixels wide and one pixel in from the edges, ends this far in.
constexpr int kFrameInset = 3;
constexpr int kGaugeSteps = 1000;
constexpr QSize kCancelButtonSize(90, 26);

QFont TextFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma")});
    font.setStyleHint(QFont::SansSerif); // where Tahoma is missing, the default sans font
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TekEntornoDlgProcess_::TekEntornoDlgProcess_(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Image1(new QLabel(this)), lTexto(new QLabel(this)), Gauge1(new QProgressBar(this)),
      btnCancelar(new QPushButton(QStringLiteral("Cancelar"), this)), fOriginalHeight(kHeight) {
    setObjectName(QStringLiteral("ekEntornoDlgProcess_"));
    setWindowTitle(QStringLiteral("Procesando..."));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(TextFont(11));
    setFixedSize(kWidth, kHeight);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(15, 15, 32, 32);
    Image1->setPixmap(widgets::HourglassPicture(32));
    Image1->setAccessibleName(QStringLiteral("Reloj de arena"));

    lTexto->setObjectName(QStringLiteral("lTexto"));
    lTexto->setAlignment(Qt::AlignCenter);
    lTexto->setWordWrap(true);
    lTexto->setFont(TextFont(13));
    lTexto->setForegroundRole(QPalette::WindowText);
    lTexto->setText(QStringLiteral("Pruebas de texto"));

    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, kGaugeSteps);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->hide();

    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setCursor(Qt::PointingHandCursor);
    btnCancelar->hide();
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        btnCancelar->setEnabled(false);
        emit cancelRequested();
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    layoutControls();
}

TekEntornoDlgProcess_::~TekEntornoDlgProcess_() {
    if (ekEntornoDlgProcess_ == this)
        ekEntornoDlgProcess_ = nullptr;
}

// The text keeps the window's first height; the gauge, when shown, takes the height added
// under it. Both stay inside the frame, and the button is as wide as its text needs.
void TekEntornoDlgProcess_::layoutControls() {
    const int buttonWidth = qMax(kCancelButtonSize.width(), btnCancelar->sizeHint().width());
    const int textRight = btnCancelar->isHidden() ? width() - 10 : width() - 18 - buttonWidth;
    lTexto->setGeometry(8, 2, textRight - 8, fOriginalHeight - 7);
    btnCancelar->setGeometry(width() - 10 - buttonWidth,
                             (fOriginalHeight - kCancelButtonSize.height()) / 2, buttonWidth,
                             kCancelButtonSize.height());
    Gauge1->setGeometry(kFrameInset, height() - kFrameInset - kGaugeHeight,
                        width() - 2 * kFrameInset, kGaugeHeight);
}

void TekEntornoDlgProcess_::SetGaugeVisible(bool pVisible) {
    Gauge1->setVisible(pVisible);
    setFixedHeight(fOriginalHeight + (pVisible ? kGaugeHeight : 0));
    layoutControls();
}

void TekEntornoDlgProcess_::SetProgress(double share) {
    Gauge1->setValue(int(std::lround(std::clamp(share, 0.0, 1.0) * kGaugeSteps)));
}

void TekEntornoDlgProcess_::SetCancellable(bool pCancellable) {
    btnCancelar->setVisible(pCancellable);
    btnCancelar->setEnabled(pCancellable);
    layoutControls();
}

void TekEntornoDlgProcess_::ekBringToFront() {
    // Stays-on-top is a flag of the window from its creation; this raises it among its peers.
    raise();
}

void TekEntornoDlgProcess_::ShowText(const QString& pText) {
    ShowProcessWindow(pText, false, nullptr);
}

void TekEntornoDlgProcess_::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    // A white rectangle one pixel in from the edges, framed by two pixels.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPen pen(kFrameColour, 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::white);
    painter.drawRect(shape.adjusted(1, 1, -1, -1));
}

void TekEntornoDlgProcess_::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void TekEntornoDlgProcess_::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && btnCancelar->isVisible() && btnCancelar->isEnabled()) {
        btnCancelar->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TekEntornoDlgProcess_::closeEvent(QCloseEvent* event) {
    // While a job runs the window is closed by the job's end, not by the window system.
    if (fRunningJob && event->spontaneous()) {
        event->ignore();
        return;
    }
    if (ekEntornoDlgProcess_ == this)
        ekEntornoDlgProcess_ = nullptr;
    event->accept();
}

void TekEntornoDlgProcess_::SetRunningJob(bool running) {
    fRunningJob = running;
    // Modality takes effect when a window is shown.
    const bool wasVisible = isVisible();
    if (wasVisible)
        hide();
    setWindowModality(running ? Qt::ApplicationModal : Qt::NonModal);
    if (wasVisible || running)
        show();
    if (running) {
        raise();
        activateWindow();
    }
}

TekEntornoDlgProcess_* ShowProcessWindow(const QString& Text, bool NewWindow, QWidget* Parent) {
    TekEntornoDlgProcess_* window = nullptr;
    bool created = false;
    if (NewWindow) {
        window = new TekEntornoDlgProcess_();
    } else {
        if (!ekEntornoDlgProcess_) {
            ekEntornoDlgProcess_ = new TekEntornoDlgProcess_();
            created = true;
        }
        window = ekEntornoDlgProcess_;
    }
    window->lTexto->setText(Text);
    if (Parent) {
        const bool wasVisible = window->isVisible();
        if (Parent->width() < window->width())
            window->setFixedWidth(Parent->width() - 20);
        window->setParent(Parent, Qt::Widget);
        window->move((Parent->width() - window->width()) / 2,
                     (Parent->height() - window->height()) / 2);
        if (wasVisible)
            window->show();
    }
    if (created) {
        window->show();
        window->ekBringToFront();
    }
    // One paint so the text is seen at once, also while the caller keeps this thread busy.
    if (window->isVisible())
        window->repaint();
    return window;
}

void ShowProcessText(const QString& Text) {
    ShowProcessWindow(Text, false, nullptr);
}

void HideProcessGauge() {
    if (ekEntornoDlgProcess_)
        ekEntornoDlgProcess_->SetGaugeVisible(false);
}

void SetProcessProgress(double share) {
    if (!ekEntornoDlgProcess_)
        return;
    if (ekEntornoDlgProcess_->Gauge1->isHidden())
        ekEntornoDlgProcess_->SetGaugeVisible(true);
    ekEntornoDlgProcess_->SetProgress(share);
}

void CloseProcessWindow() {
    if (TekEntornoDlgProcess_* window = ekEntornoDlgProcess_) {
        ekEntornoDlgProcess_ = nullptr;
        window->close();
    }
}

namespace {

// The jobs whose RunWithProgress is under way, innermost last.
QList<threads::BackgroundJob*>& RunningJobs() {
    static QList<threads::BackgroundJob*> jobs;
    return jobs;
}

} // namespace

RunningJobEntry::RunningJobEntry(threads::BackgroundJob& job) : fJob(job) {
    RunningJobs().append(&fJob);
}

RunningJobEntry::~RunningJobEntry() {
    RunningJobs().removeOne(&fJob);
}

bool IsJobRunning() {
    return !RunningJobs().isEmpty();
}

void CancelRunningJobs() {
    // A copy: a job's end may let its RunWithProgress take it off the list.
    const QList<threads::BackgroundJob*> jobs = RunningJobs();
    for (threads::BackgroundJob* job : jobs)
        job->cancelAndWait();
}

bool RunWithProgress(threads::BackgroundJob& job, const QString& text, bool cancellable,
                     bool keepWindow) {
    QPointer<TekEntornoDlgProcess_> window = ShowProcessWindow(text, false, nullptr);
    window->SetProgress(job.progress());
    window->SetGaugeVisible(true);
    window->SetCancellable(cancellable);
    window->SetRunningJob(true);

    const auto progress = QObject::connect(&job, &threads::BackgroundJob::progressChanged, window,
                                           &TekEntornoDlgProcess_::SetProgress);
    const auto cancel = QObject::connect(window, &TekEntornoDlgProcess_::cancelRequested, &job,
                                         &threads::BackgroundJob::cancel);
    {
        const RunningJobEntry running(job);
        QEventLoop loop;
        QObject::connect(&job, &threads::BackgroundJob::finished, &loop, &QEventLoop::quit);
        job.start();
        if (!job.isFinished())
            loop.exec();
        // The loop also ends when the application ends its loops (quit, logout): the work
        // must not go on writing what the caller is about to read or remove.
        if (!job.isFinished())
            job.cancelAndWait();
    }
    QObject::disconnect(progress);
    QObject::disconnect(cancel);

    bool failed = false;
    try {
        job.rethrowIfFailed();
    } catch (...) {
        failed = true;
    }
    if (window) {
        window->SetCancellable(false);
        if (!keepWindow || failed || job.wasCancelled()) {
            if (window == ekEntornoDlgProcess_)
                CloseProcessWindow();
            else
                window->close();
        } else {
            window->SetRunningJob(false);
        }
    }
    if (job.wasCancelled())
        return false;
    job.rethrowIfFailed();
    return true;
}

} // namespace tabulix
