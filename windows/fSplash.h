#pragma once

#include "environment/ekEntornoClassGui.h"

class QFrame;
class QLabel;

namespace tabulix {

struct tSoftware;

// The product's splash window: picture, title band, maker line and version. Shown
// while the program starts, and embedded at the top of the about box.
class TSplash : public TForm {
    Q_OBJECT

public:
    // software gives the title and the version; not owned. Without a parent the
    // splash is a borderless window of its own with a taskbar button; with one it is
    // a plain part of that parent.
    explicit TSplash(const tSoftware& software, QWidget* parent = nullptr);

    // Repaints at once and pauses the program for the splash's pause (2000 ms unless
    // set), serving every event but the user's input meanwhile; the first time only and
    // only as a window of its own (not inside the about box); runs when the window is
    // first activated.
    void FormActivate() override;
    void SetPauseMs(int milliseconds) { fPauseMs = milliseconds; }
    bool Paused() const { return fPaused; }

    // The picture fills the whole splash, without the margin of the start-up window.
    void FillWithPicture();

    QString VersionText() const;
    QString TitleText() const;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceMakerLine();

    const tSoftware& fSoftware;
    QFrame* Panel1;
    QLabel* Label2;
    QLabel* Label1;
    QLabel* lVersion;
    QLabel* Label3;
    QLabel* Image1;
    QLabel* cxImage1;
    QString fVersionText = QStringLiteral("Versión 1.0");
    int fPauseMs = 2000;
    bool fPaused = false;
    bool fPictureFills = false;
};

} // namespace tabulix
