#include "windows/fSplash.h"

#include "environment/ekEntornoClass.h"
#include "environment/ekMaker.h"
#include "widgets/FitText.h"
#include "widgets/PicturesGui.h"
#include "windows/ProductArt.h"

#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace tabulix {
namespace {

const QString kMakerText = QStringLiteral("Power by Morvasen Software | ");
// Room kept free at both ends of the maker line.
constexpr int kMakerLineMargin = 4;

QLabel* makeLabel(QWidget* parent, QRect geometry, int pixels, const QColor& colour) {
    auto* label = new QLabel(parent);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(geometry);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

TSplash::TSplash(const tSoftware& software, QWidget* parent) : TForm(parent), fSoftware(software) {
    setObjectName(QStringLiteral("Splash"));
    setBorderStyle(bsNone);
    setPosition(poScreenCenter);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    resize(516, 276);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(rect());
    Panel1->setAutoFillBackground(true);
    QPalette panelPalette = Panel1->palette();
    panelPalette.setColor(QPalette::Window, QColor(0, 128, 192));
    Panel1->setPalette(panelPalette);

    Image1 = new QLabel(Panel1);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(SplashPicture());
    Image1->setAccessibleName(QStringLiteral("Imagen de presentación de Tabulix"));

    const QColor grey(128, 128, 128);
    Label3 = makeLabel(Panel1, QRect(-5, 227, 521, 21), 13, Qt::white);
    Label3->setAutoFillBackground(true);
    QPalette bandPalette = Label3->palette();
    bandPalette.setColor(QPalette::Window, QColor(87, 125, 176));
    Label3->setPalette(bandPalette);

    Label2 = makeLabel(Panel1, QRect(51, 255, 200, 15), 13, grey);
    Label1 = makeLabel(Panel1, QRect(246, 254, 0, 15), 13, grey);
    lVersion = makeLabel(Panel1, QRect(364, 256, 114, 13), 11, grey);
    PlaceMakerLine();

    cxImage1 = new QLabel(Panel1);
    cxImage1->setGeometry(364, 48, 48, 48);
    cxImage1->setPixmap(widgets::LogoPicture(48));
    cxImage1->setAccessibleName(QStringLiteral("Logotipo de Tabulix"));

    // Inside another window it is a plain part of it, as the about box wants it.
    if (parent)
        setWindowFlags(Qt::Widget);
}

void TSplash::FillWithPicture() {
    fPictureFills = true;
    Image1->setGeometry(Panel1->rect());
}

QString TSplash::VersionText() const {
    return lVersion->text();
}

QString TSplash::TitleText() const {
    return Label3->text();
}

void TSplash::FormShow() {
    fVersionText = QStringLiteral("Versión ") + fSoftware.VerFull;
    Label3->setText(fSoftware.Title);
    // Borderless, so the title is not seen; screen readers announce the window by it.
    setWindowTitle(fSoftware.Title);
    PlaceMakerLine();
}

// The maker line, web address and version follow one another, centred, so that a
// longer address or version never runs into the next label; a wide font makes the three
// smaller rather than let them run out of the window, whose size is fixed.
void TSplash::PlaceMakerLine() {
    const int room = Panel1->width() - 2 * kMakerLineMargin;
    const int total = FitSideBySide({{Label2, kMakerText, 13},
                                     {Label1, TMaker::WebAddress + QStringLiteral(" | "), 13},
                                     {lVersion, fVersionText, 11}},
                                    room);
    int x = qMax(kMakerLineMargin, (Panel1->width() - total) / 2);
    for (QLabel* label : {Label2, Label1, lVersion}) {
        label->move(x, label->y());
        x += label->width();
    }
}

void TSplash::FormActivate() {
    if (fPaused || !isWindow())
        return;
    fPaused = true;
    repaint();
    // The product is presented before the main window takes over. The pause serves the
    // window system and the accessibility bus (a screen reader reads the splash), but not
    // the user's input, which is for the main window.
    QEventLoop pause;
    QTimer::singleShot(fPauseMs, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
}

void TSplash::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(rect());
    PlaceMakerLine();
    Image1->setGeometry(fPictureFills ? Panel1->rect() : Panel1->rect().adjusted(1, 1, -1, -1));
    Image1->lower();
}

} // namespace tabulix
