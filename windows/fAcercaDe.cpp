#include "windows/fAcercaDe.h"

#include "environment/ekEntornoClass.h"
#include "environment/ekMaker.h"
#include "widgets/FitText.h"
#include "widgets/LinkLabel.h"
#include "windows/fSplash.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulix {
namespace {

QPointer<TAcercaDe> AcercaDe;

constexpr int kWidth = 510;
// Where the links and the telephone stand, and the room kept free before the box's edge and
// between the columns.
constexpr int kRightColumn = 290;
constexpr int kGap = 8;

QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

void TAcercaDe::Execute(const tSoftware& software, QWidget* owner) {
    AcercaDe = new TAcercaDe(software, owner);
    AcercaDe->exec();
}

TAcercaDe* TAcercaDe::Current() {
    return AcercaDe.data();
}

TAcercaDe::TAcercaDe(const tSoftware& software, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      fSoftware(software) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Acerca de ... "));
    setFont(pixelFont(QStringLiteral("Arial"), 11));
    setFixedSize(kWidth, 415);

    panSplash = new QFrame(this);
    panSplash->setGeometry(0, 0, 510, 279);
    auto* splashLayout = new QVBoxLayout(panSplash);
    splashLayout->setContentsMargins(0, 0, 0, 0);

    // The splash of the about box: part of the box, filled by its own show.
    fSplash = new TSplash(fSoftware, panSplash);
    fSplash->FillWithPicture();
    QPalette splashPalette = fSplash->palette();
    splashPalette.setColor(QPalette::Window, palette().color(QPalette::Window));
    fSplash->setPalette(splashPalette);
    splashLayout->addWidget(fSplash);

    // The box's size is fixed: a wider font gives the product line a third line, moving the
    // copyright down, and makes the texts of the right column smaller rather than cut them.
    Label6 = new QLabel(TMaker::ProductLine, this);
    Label6->setWordWrap(true);
    Label6->setGeometry(24, 305, 240, qMax(33, Label6->heightForWidth(240)));
    Label5 = new QLabel(this);
    Label5->move(24, qMax(344, Label6->geometry().bottom() + 7));
    FitSideBySide({{Label5, TMaker::Copyright, 11}}, kRightColumn - kGap - Label5->x());

    const QFont linkFont = pixelFont(QStringLiteral("MS Sans Serif"), 11);
    Label7 = new TLinkLabel(TMaker::Mail, this);
    Label7->move(kRightColumn + 1, 310);
    Label8 = new TLinkLabel(TMaker::WebAddress, this);
    Label8->move(kRightColumn + 1, 326);
    for (TLinkLabel* link : {Label7, Label8}) {
        QFont font = linkFont;
        font.setUnderline(true);
        link->setFont(font);
        FitSideBySide({{link, link->text(), 11}}, kWidth - kGap - link->x());
    }
    Label9 = new QLabel(this);
    Label9->move(kRightColumn, 354);
    FitSideBySide({{Label9, TMaker::Phone, 11}}, kWidth - kGap - Label9->x());

    btnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    btnCerrar->setGeometry(417, 384, 80, 24);
    btnCerrar->setCursor(Qt::PointingHandCursor);
    btnCerrar->setToolTip(QStringLiteral("Cancelar "));

    connect(btnCerrar, &QPushButton::clicked, this, &TAcercaDe::close);
    connect(Label7, &TLinkLabel::clicked, this, [this] { SendMakerMail(fSoftware.Title); });
    connect(Label8, &TLinkLabel::clicked, this, &OpenMakerWebPage);
}

void TAcercaDe::FormClose() {
    delete fSplash;
}

void TAcercaDe::done(int result) {
    FormClose();
    QDialog::done(result);
}

} // namespace tabulix
