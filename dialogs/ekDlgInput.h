#pragma once

#include "dialogs/fekFrmdlgInput.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace tabulix {

// Asks the user for one value (a text, a whole number or a decimal number) in a small modal
// dialog. Each Execute opens its own dialog window and deletes it before returning.
class TekDlgInput : public QObject {
    Q_OBJECT

public:
    explicit TekDlgInput(QObject* parent = nullptr);

    tInputType InputType() const { return fInputType; }
    void setInputType(tInputType type) { fInputType = type; }
    // The dialog's title; "Introduzca un valor." when blank.
    const QString& Caption() const { return fCaption; }
    void setCaption(const QString& caption) { fCaption = caption; }
    // The explanation above the box; "Introduzca un valor númerico." when blank.
    const QString& Text() const { return fText; }
    void setText(const QString& text) { fText = text; }
    tMask Mask() const { return fMask; }
    void setMask(tMask mask) { fMask = mask; }

    // Opens the dialog with pInitialValue's text selected in the box; true when the user
    // accepted with "Aceptar".
    bool Execute(const QVariant& pInitialValue);
    // The value of the last dialog: after "Aceptar" the text as typed (tiString), or the
    // number typed (an int for tiInteger, a double for tiDouble; 0 when the text is no
    // number); after any other ending the empty text or 0. QVariant() before the first Execute.
    QVariant Input() const { return fLastInput; }

private:
    tInputType fInputType = tiString;
    QString fCaption;
    QString fText;
    QVariant fLastInput;
    tMask fMask = mkNone;
};

} // namespace tabulix
