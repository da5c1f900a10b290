#pragma once

#include "windows/fSplash.h"

#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;

namespace tabulix {

struct tSoftware;
class TLinkLabel;

// The about box: the splash at its top, the maker's product line, copyright and
// telephone, a mail link and a web link. It frees itself and its splash once closed.
class TAcercaDe : public QDialog {
    Q_OBJECT

public:
    // Opens a new about box owned by owner, modally; returns when it is closed.
    static void Execute(const tSoftware& software, QWidget* owner);
    // The open about box, or nullptr.
    static TAcercaDe* Current();

    TAcercaDe(const tSoftware& software, QWidget* owner);

    TSplash* EmbeddedSplash() const { return fSplash; }
    QPushButton* CloseButton() const { return btnCerrar; }
    TLinkLabel* MailLink() const { return Label7; }
    TLinkLabel* WebLink() const { return Label8; }

protected:
    void done(int result) override;

private:
    void FormClose();

    const tSoftware& fSoftware;
    QPushButton* btnCerrar;
    QLabel* Label5;
    QLabel* Label6;
    TLinkLabel* Label7;
    TLinkLabel* Label8;
    QLabel* Label9;
    QFrame* panSplash;
    QPointer<TSplash> fSplash;
};

} // namespace tabulix
