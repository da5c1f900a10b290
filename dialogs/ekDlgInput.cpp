#include "dialogs/ekDlgInput.h"

#include "environment/ekEntornoFunc.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

namespace tabulix {

TekDlgInput::TekDlgInput(QObject* parent) : QObject(parent) {}

bool TekDlgInput::Execute(const QVariant& pInitialValue) {
    // Over the window the user works in; deleted here, or with that window should it go first.
    QPointer<TekFrmDlgInput> form = new TekFrmDlgInput(QApplication::activeWindow());
    struct FormDeleter {
        QPointer<TekFrmDlgInput>& form;
        ~FormDeleter() { delete form; }
    } deleter{form};

    form->setWindowTitle(fCaption.trimmed().isEmpty() ? QStringLiteral("Introduzca un valor.")
                                                      : fCaption);
    form->setDescription(fText.trimmed().isEmpty() ? QStringLiteral("Introduzca un valor númerico.")
                                                   : fText);
    form->setTypeInput(fInputType);
    if (fInputType == tiInteger)
        fLastInput = 0;
    else if (fInputType == tiDouble)
        fLastInput = 0.0;
    else
        fLastInput = QStringLiteral("");
    // Shown as given, also a value that is no number in a numeric dialog.
    form->eDato->setText(VariantText(pInitialValue));
    form->setMask(fMask);

    if (form->ShowModal() != TForm::mrOk || !form)
        return false;
    fLastInput = form->Value();
    return true;
}

} // namespace tabulix
