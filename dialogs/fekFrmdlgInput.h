#pragma once

#include "environment/ekEntornoClassGui.h"

#include <QString>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tabulix {

enum tInputType { tiString, tiInteger, tiDouble };
enum tMask { mkNone, mkPassword };

// The window of TekDlgInput: an explanation, one edit box and "Aceptar"/"Cancelar".
// Numeric input filters the typed keys and, when the focus leaves the box, writes the number
// back in its plain form ("0" for a text that is no number).
class TekFrmDlgInput : public TForm {
    Q_OBJECT

public:
    explicit TekFrmDlgInput(QWidget* parent = nullptr);

    tInputType TypeInput() const { return fTypeInput; }
    void setTypeInput(tInputType type) { fTypeInput = type; }
    // A number format such as "0.00"; only the number of decimals it asks for is used.
    // Empty: decimal numbers keep the decimals typed.
    const QString& DisplayFormat() const { return fDisplayFormat; }
    void setDisplayFormat(const QString& format) { fDisplayFormat = format; }
    // An empty answer is refused.
    bool RequiredValue() const { return fRequiredValue; }
    void setRequiredValue(bool on) { fRequiredValue = on; }

    // The explanation above the box; it also names the box for screen readers.
    void setDescription(const QString& text);
    void setMask(tMask mask);

    // The box's value for TypeInput: the text as typed, or the number (0 when the text is no
    // number).
    QVariant Value() const;

    TPanel* Panel1;
    QLabel* lDescription;
    QLineEdit* eDato;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

protected:
    void FormShow() override;
    // The window already sees every event of its controls (key preview): the box's keys and
    // its loss of focus are handled here, after the window's own key rules.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnAceptarClick();
    void btnCancelarClick();
    bool ValueMissing() const;
    bool eDatoKeyPress(QKeyEvent* event);
    void eDatoExit();
    void FocusValue();

    tInputType fTypeInput = tiString;
    QString fDisplayFormat;
    bool fRequiredValue = false;
};

} // namespace tabulix
