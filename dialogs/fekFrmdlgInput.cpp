/*
 * The modal form behind a one-value input dialog: a white framed panel with the description and
 * the input box above "Aceptar" and "Cancelar". For numeric input, eDatoKeyPress drops or replaces
 * keys before the box sees them, and eDatoExit rewrites the text as a plain locale number when the
 * focus moves inside the window. "Aceptar" runs that rewrite first, then the required-value and
 * integer-range checks, and only then sets mrOk. Value converts the final text to a QVariant of
 * the input type.
 */
#include "dialogs/fekFrmdlgInput.h"

#include "environment/ekEntornoFunc.h"
#include "platform/Error.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

namespace tabulix {
namespace {

constexpr char16_t kMiddleDot = 0x00B7;

// Masked input shows a middle dot per character, whatever the style's own choice.
class MiddleDotStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Only the masking character is overridden; every other hint comes from the base style.
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return kMiddleDot;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFont DialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// A text that does not convert (such as 1.2.3) counts as no number.
double NumberOfText(const QString& text) {
    // Only Error is caught here; any other exception from the conversion passes to the caller.
    try {
        return VariantToFloat(text);
    } catch (const Error&) {
        return 0;
    }
}

} // namespace

TekFrmDlgInput::TekFrmDlgInput(QWidget* parent)
    : TForm(parent), Panel1(new TPanel(this)), lDescription(new QLabel(Panel1)),
      eDato(new QLineEdit(Panel1)), btnAceptar(new QPushButton(QStringLiteral("Aceptar"), this)),
      btnCancelar(new QPushButton(QStringLiteral("Cancelar"), this)) {
    setObjectName(QStringLiteral("ekFrmDlgInput"));
    setBorderStyle(bsSingle);
    setMaximizeButton(false);
    setMinimizeButton(false);
    setPosition(poScreenCenter);
    setFont(DialogFont());
    resize(382, 158);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(10, 10, 362, 94);
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setFrameShadow(QFrame::Plain);
    Panel1->setLineWidth(1);
    // Only the palette's Window role turns white; autoFillBackground is what makes the panel paint
    // it.
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Panel1->setAutoFillBackground(true);

    lDescription->setObjectName(QStringLiteral("lDescription"));
    lDescription->setFixedHeight(41);
    lDescription->setWordWrap(true);
    lDescription->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // A mnemonic in the description moves the focus to the box.
    lDescription->setBuddy(eDato);

    eDato->setObjectName(QStringLiteral("eDato"));
    eDato->setFixedHeight(21);
    eDato->setFont(DialogFont());
    auto* dots = new MiddleDotStyle;
    dots->setParent(this); // deleted after the panel that holds the box
    eDato->setStyle(dots);

    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(10, 3, 10, 0);
    layout->setSpacing(3);
    layout->addWidget(lDescription);
    layout->addWidget(eDato);
    layout->addStretch();

    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setGeometry(150, 120, 104, 30);
    btnAceptar->setToolTip(QStringLiteral("Aceptar"));
    btnAceptar->setCursor(Qt::PointingHandCursor);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setGeometry(270, 120, 104, 30);
    btnCancelar->setToolTip(QStringLiteral("Cancelar "));
    btnCancelar->setCursor(Qt::PointingHandCursor);
    // Neither is the window's default or cancel button: Enter moves on, Escape closes.
    btnAceptar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    // After Cancelar the focus cycles back to the box.
    setTabOrder(btnAceptar, btnCancelar);
    setTabOrder(btnCancelar, eDato);

    connect(btnAceptar, &QPushButton::clicked, this, &TekFrmDlgInput::btnAceptarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TekFrmDlgInput::btnCancelarClick);
}

void TekFrmDlgInput::setDescription(const QString& text) {
    lDescription->setText(text);
    // The box's accessible name is the same text, so assistive tools announce the box by its
    // description.
    eDato->setAccessibleName(text);
}

void TekFrmDlgInput::setMask(tMask mask) {
    eDato->setEchoMode(mask == mkPassword ? QLineEdit::Password : QLineEdit::Normal);
}

QVariant TekFrmDlgInput::Value() const {
    const QString text = eDato->text();
    switch (fTypeInput) {
    case tiInteger: {
        bool ok = false;
        // Text outside int's range fails toInt and gives 0, e.g. "3000000000"; text IsNumericText
        // rejects also gives 0 without being parsed.
        const int number = IsNumericText(text) ? text.trimmed().toInt(&ok) : 0;
        return ok ? number : 0;
    }
    case tiDouble:
        // Unconvertible text such as "1.2.3" gives 0.
        return NumberOfText(text.trimmed());
    case tiString:
        break;
    }
    return text;
}

void TekFrmDlgInput::FormShow() {
    // Focuses the box with its text selected, so typing replaces the initial value.
    FocusValue();
}

void TekFrmDlgInput::FocusValue() {
    eDato->setFocus();
    eDato->selectAll();
}

void TekFrmDlgInput::btnAceptarClick() {
    // The number is written back even when the box never lost the focus.
    eDatoExit();
    // ValueMissing shows its own error, and the dialog stays open.
    if (ValueMissing())
        return;
    // eDatoExit has already written the number with no decimals, so failing here means it lies
    // outside int's range: "3000000000" shows the error and keeps the dialog open.
    if (fTypeInput == tiInteger) {
        bool ok = false;
        eDato->text().trimmed().toInt(&ok);
        if (!ok) {
            ShowError(QStringLiteral("El número es demasiado grande. Indique un número entero "
                                     "entre %1 y %2.")
                          .arg(std::numeric_limits<int>::min())
                          .arg(std::numeric_limits<int>::max()));
            FocusValue();
            return;
        }
    }
    setModalResult(mrOk);
}

void TekFrmDlgInput::btnCancelarClick() {
    setModalResult(mrCancel);
}

bool TekFrmDlgInput::ValueMissing() const {
    if (!fRequiredValue || !eDato->text().trimmed().isEmpty())
        return false;
    ShowError(QStringLiteral("Es necesario indicar un valor"));
    return true;
}

bool TekFrmDlgInput::eventFilter(QObject* watched, QEvent* event) {
    // The base form's filter has the first say; whatever it consumes never reaches the box's
    // handling.
    if (TForm::eventFilter(watched, event))
        return true;
    if (watched != eDato)
        return false;
    if (event->type() == QEvent::KeyPress)
        return eDatoKeyPress(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusOut) {
        // Only when the focus moves inside the window, not when another window or a context
        // menu takes it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            eDatoExit();
    }
    return false;
}

// True when the key is dropped. Keys that type nothing (arrows, Delete, Control shortcuts other
// than paste) are not filtered.
bool TekFrmDlgInput::eDatoKeyPress(QKeyEvent* event) {
    // Free text is never filtered.
    if (fTypeInput == tiString)
        return false;
    const bool paste = event->matches(QKeySequence::Paste);
    QChar key;
    // Backspace and paste become kBackspaceKey and kPasteKey so the filters can treat them as keys
    // like any typed character.
    if (event->key() == Qt::Key_Backspace)
        key = QChar(kBackspaceKey);
    else if (paste)
        key = QChar(kPasteKey);
    else if (event->text().size() == 1 && event->text()[0].isPrint())
        key = event->text()[0];
    else
        return false;

    const bool controlDown = paste || (event->modifiers() & Qt::ControlModifier);
    // The clipboard is handed over as a function, so its text is read only when a filter calls for
    // it.
    const auto clipboard = [] { return QApplication::clipboard()->text(); };
    const QChar typed = key;
    if (fTypeInput == tiInteger)
        FilterIntegerKey(key, false, controlDown, clipboard);
    else
        FilterFloatKey(eDato->text(), key, controlDown, clipboard);
    // A filter empties key to reject it; the key event is dropped.
    if (key.isNull())
        return true;
    if (key != typed) {
        // The filter typed another character in its place (a decimal separator).
        eDato->insert(QString(key));
        return true;
    }
    // An unchanged key goes on to the box as typed.
    return false;
}

void TekFrmDlgInput::eDatoExit() {
    if (fTypeInput != tiInteger && fTypeInput != tiDouble)
        return;
    const QString text = eDato->text();
    // Text that is no number becomes 0, so leaving a numeric box always leaves a number in it.
    double number = IsNumericText(text) ? NumberOfText(text) : 0;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString written;
    if (fTypeInput == tiDouble && fDisplayFormat.trimmed().isEmpty()) {
        // Without a display format a decimal keeps its shortest exact digits, e.g. "2.50" becomes
        // "2.5"; adding 0.0 turns -0 into 0.
        written = locale.toString(number + 0.0, 'f', QLocale::FloatingPointShortest);
    } else {
        // Integers take no decimals; a decimal with a format is rounded to DecimalsOfFormat's
        // count and written with exactly that many.
        const int decimals = fTypeInput == tiInteger ? 0 : DecimalsOfFormat(fDisplayFormat);
        number = RoundDecimals(decimals, number) + 0.0; // + 0.0: no "-0"
        written = locale.toString(number, 'f', decimals);
    }
    // The text is only set when it differs, so an unchanged box keeps its cursor and selection.
    if (written != text)
        eDato->setText(written);
}

} // namespace tabulix
