/*
 * Manages the single download-progress window through static functions. A QPointer holds the live
 * instance and ShowFrom creates it on demand. WA_DeleteOnClose deletes the window once it closes,
 * the pointer then reads null, and the next ShowFrom builds a fresh window. ProgressPresenter
 * forwards the TransferProgress calls to these statics, so the updater can be handed Presenter()
 * without seeing the widget.
 */
#include "update/fUpdaterProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <limits>

namespace tabulix {
namespace {

// QPointer becomes null by itself when the window deletes itself after closing.
QPointer<TUpdaterProgress> UpdaterProgress;

class ProgressPresenter final : public TransferProgress {
public:
    void ShowFrom(qint64 maximum) override { TUpdaterProgress::ShowFrom(maximum); }
    void Process(qint64 value) override { TUpdaterProgress::Process(value); }
    void CloseForm() override { TUpdaterProgress::CloseForm(); }
};

QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TUpdaterProgress::TUpdaterProgress()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Proceso de descarga de ficheros..."));
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(433, 110);

    PageControl1 = new QFrame(this);
    PageControl1->setFrameShape(QFrame::StyledPanel);
    PageControl1->setGeometry(8, 8, 417, 95);

    Label1 = new QLabel(QStringLiteral("Descargando actualización..."), PageControl1);
    Label1->setFont(pixelFont(QStringLiteral("Verdana"), 13));
    Label1->move(8, 8);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(labelPalette);

    Gauge1 = new QProgressBar(PageControl1);
    Gauge1->setGeometry(14, 48, 390, 28);
    Gauge1->setTextVisible(true);
    QPalette gaugePalette = Gauge1->palette();
    gaugePalette.setColor(QPalette::Highlight, QColor(0, 0, 128)); // clNavy
    Gauge1->setPalette(gaugePalette);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TUpdaterProgress* TUpdaterProgress::Current() {
    return UpdaterProgress.data();
}

TransferProgress& TUpdaterProgress::Presenter() {
    static ProgressPresenter presenter;
    return presenter;
}

void TUpdaterProgress::ShowFrom(qint64 maximum) {
    if (!UpdaterProgress)
        UpdaterProgress = new TUpdaterProgress();
    // Reset on every show so that closeEvent refuses the user's close box until CloseForm runs.
    UpdaterProgress->fCanClose = false;
    UpdaterProgress->SetMaximum(maximum);
    UpdaterProgress->show();
    // Lets the new window paint before control returns to the transfer that reported the size.
    QCoreApplication::processEvents();
}

void TUpdaterProgress::Process(qint64 value) {
    if (!UpdaterProgress)
        return;
    UpdaterProgress->SetValue(value);
    // Repaints at once, since these calls can arrive while the event loop is not running them.
    UpdaterProgress->Gauge1->repaint();
}

void TUpdaterProgress::CloseForm() {
    if (!UpdaterProgress)
        return;
    UpdaterProgress->fCanClose = true;
    // With fCanClose set, closeEvent lets the close through, and WA_DeleteOnClose then frees the
    // window.
    UpdaterProgress->close();
}

void TUpdaterProgress::SetMaximum(qint64 maximum) {
    if (maximum <= 0) {
        // Size unknown: a busy bar until the end.
        fShift = 0;
        Gauge1->setRange(0, 0);
        return;
    }
    fShift = 0;
    // Worked example: 5,368,709,120 bytes exceeds 2,147,483,647, so fShift becomes 2 and the range
    // becomes 1,342,177,280. SetValue shifts each count by the same amount.
    while ((maximum >> fShift) > std::numeric_limits<int>::max())
        ++fShift;
    Gauge1->setRange(0, static_cast<int>(maximum >> fShift));
    Gauge1->setValue(0);
}

void TUpdaterProgress::SetValue(qint64 value) {
    // A range of 0 to 0 is the busy bar; values are not shown then.
    if (Gauge1->maximum() == 0)
        return;
    Gauge1->setValue(
        static_cast<int>(qBound(qint64(0), value >> fShift, qint64(Gauge1->maximum()))));
}

void TUpdaterProgress::closeEvent(QCloseEvent* event) {
    // The close box does nothing while the download runs; the window closes itself.
    if (!fCanClose) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace tabulix
