#include "windows/fAcercaDe.h"

#include "environment/ekEntornoClass.h"
#include "environment/ekMaker.h"
#include "windows/LinkLabel.h"
#include "windows/fSplash.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulix {
namespace {

QPointer<TAcercaDe> AcercaDe;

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
    setFixedSize(510, 415);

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

    Label6 = new QLabel(TMaker::ProductLine, this);
    Label6->setGeometry(24, 305, 240, 33);
    Label6->setWordWrap(true);
    Label5 = new QLabel(TMaker::Copyright, this);
    Label5->move(24, 344);
    Label5->adjustSize();

    const QFont linkFont = pixelFont(QStringLiteral("MS Sans Serif"), 11);
    Label7 = new TLinkLabel(TMaker::Mail, this);
    Label7->move(291, 310);
    Label8 = new TLinkLabel(TMaker::WebAddress, this);
    Label8->move(291, 326);
    for (TLinkLabel* link : {Label7, Label8}) {
        QFont font = linkFont;
        font.setUnderline(true);
        link->setFont(font);
        link->adjustSize();
    }
    Label9 = new QLabel(TMaker::Phone, this);
    Label9->move(290, 354);
    Label9->adjustSize();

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
