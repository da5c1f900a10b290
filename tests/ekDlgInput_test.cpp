/*
 * Drives the input dialog with real key and mouse events under a Spanish locale, checking the
 * default and custom title and explanation, how the editor filters what is typed for each input
 * type, the converted value Input returns after accepting or cancelling, the refusals recorded by
 * the presenter, and the fixed layout. Each test builds a TekDlgInput, or the form itself, and
 * execute queues the user's actions on a zero-delay timer so that they run inside the modal loop
 * Execute starts. The locale is set in SetUp and put back in TearDown.
 */
#include "dialogs/ekDlgInput.h"
#include "support/QtPrinters.h"
#include "support/RecordingPresenter.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

using Action = std::function<void(TekFrmDlgInput&)>;

// Spanish separators (decimal ",", thousands "."), and message boxes recorded instead of shown.
// Opened over no window of the program, the dialog keeps its place nowhere.
class DlgInputTest : public ::testing::Test {
protected:
    // The default locale decides which separators the editor uses, so the decimal cases expect a
    // comma: "2,5" parses to 2.5 only because of this. fPreviousLocale is built with the fixture,
    // before SetUp, so it holds the default that was in force until then.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void TearDown() override { QLocale::setDefault(fPreviousLocale); }

    // Runs Execute while action works on the open dialog as the user would.
    bool execute(TekDlgInput& input, const QVariant& initial, const Action& action) {
        // If the timer never fired, acted stays false and the check after Execute fails instead of
        // passing silently.
        bool acted = false;
        // A zero-delay single shot runs only once an event loop spins, which here is the modal
        // loop inside Execute, so by then the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TekFrmDlgInput*>(QApplication::activeModalWidget());
            // qobject_cast gives null when the active modal widget is not this dialog's form; the
            // ASSERT then leaves only this lambda.
            ASSERT_TRUE(form) << "no dialog open";
            // Key events go to the focused widget of the active window, so the actions wait until
            // the dialog is active.
            if (QTest::qWaitForWindowActive(form))
                action(*form);
            else
                ADD_FAILURE() << "the dialog did not become the active window";
            // An action that neither accepted nor cancelled leaves the dialog visible; closing it
            // ends Execute's loop so the test cannot hang.
            acted = true;
            if (form->isVisible()) // a test that left it open: end it
                form->close();
        });
        // Execute returns true when the dialog was accepted and false for Cancelar, Escape or the
        // close box.
        const bool result = input.Execute(initial);
        EXPECT_TRUE(acted);
        return result;
    }

    // keyClicks sends each character as its own key press, so the editor's per-key filters apply
    // just as they do for a user.
    static void type(TekFrmDlgInput& form, const QString& text) {
        QTest::keyClicks(form.eDato, text);
    }
    static void accept(TekFrmDlgInput& form) { QTest::mouseClick(form.btnAceptar, Qt::LeftButton); }
    static void cancel(TekFrmDlgInput& form) {
        QTest::mouseClick(form.btnCancelar, Qt::LeftButton);
    }

    // Each message box is recorded in fShown as "kind|text", such as "Error|Es necesario indicar
    // un valor".
    test::RecordingPresenter fPresenter;

private:
    QLocale fPreviousLocale;
};

TEST_F(DlgInputTest, OpensWithTheDefaultTitleAndExplanationAndTheValueSelected) {
    TekDlgInput input;
    // Before any Execute, Input holds an invalid QVariant.
    EXPECT_FALSE(input.Input().isValid());
    // The initial value is shown selected, so typing replaces it: in ATypedNameKeepsItsBlanks, "
    // Total ventas " typed over "Nueva Columna" leaves only the typed text.
    execute(input, QStringLiteral("Nueva Columna"), [](TekFrmDlgInput& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Introduzca un valor."));
        EXPECT_EQ(form.lDescription->text(), QStringLiteral("Introduzca un valor númerico."));
        EXPECT_EQ(form.eDato->accessibleName(), QStringLiteral("Introduzca un valor númerico."));
        EXPECT_EQ(QApplication::focusWidget(), form.eDato);
        EXPECT_EQ(form.eDato->selectedText(), QStringLiteral("Nueva Columna"));
        cancel(form);
    });
}

TEST_F(DlgInputTest, CaptionAndTextAreUsedUnlessBlank) {
    TekDlgInput input;
    input.setCaption(QStringLiteral("Nuevo sumatorio"));
    input.setText(QStringLiteral(" Nombre de la columna "));
    execute(input, QVariant(), [](TekFrmDlgInput& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Nuevo sumatorio"));
        EXPECT_EQ(form.lDescription->text(), QStringLiteral(" Nombre de la columna "));
        EXPECT_EQ(form.eDato->text(), QString());
        cancel(form);
    });
    // Caption and text made only of blanks fall back to the defaults, while non-blank text is used
    // untrimmed, as " Nombre de la columna " showed with its spaces.
    input.setCaption(QStringLiteral("   "));
    input.setText(QStringLiteral("\t"));
    execute(input, QVariant(), [](TekFrmDlgInput& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Introduzca un valor."));
        EXPECT_EQ(form.lDescription->text(), QStringLiteral("Introduzca un valor númerico."));
        cancel(form);
    });
}

TEST_F(DlgInputTest, ATypedNameKeepsItsBlanks) {
    TekDlgInput input;
    EXPECT_TRUE(execute(input, QStringLiteral("Nueva Columna"), [](TekFrmDlgInput& form) {
        type(form, QStringLiteral(" Total ventas "));
        accept(form);
    }));
    EXPECT_EQ(input.Input(), QVariant(QStringLiteral(" Total ventas ")));
}

TEST_F(DlgInputTest, CancellingAfterAnEarlierAcceptGivesTheEmptyText) {
    TekDlgInput input;
    ASSERT_TRUE(execute(input, QString(), [](TekFrmDlgInput& form) {
        type(form, QStringLiteral("Primero"));
        accept(form);
    }));
    ASSERT_EQ(input.Input(), QVariant(QStringLiteral("Primero")));

    // Each ending reuses the input that accepted "Primero", so Input must drop that value and
    // become an empty QString, not an invalid QVariant.
    const struct {
        const char* name;
        Action end;
    } endings[] = {
        {"Cancelar", [](TekFrmDlgInput& form) { cancel(form); }},
        {"Escape", [](TekFrmDlgInput& form) { QTest::keyClick(form.eDato, Qt::Key_Escape); }},
        {"close box", [](TekFrmDlgInput& form) { form.close(); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        EXPECT_FALSE(execute(input, QStringLiteral("Segundo"), ending.end));
        EXPECT_EQ(input.Input().typeId(), QMetaType::QString);
        EXPECT_EQ(input.Input().toString(), QString());
    }
}

TEST_F(DlgInputTest, EnterMovesToAceptarAndEnterThereAccepts) {
    TekDlgInput input;
    EXPECT_TRUE(execute(input, QString(), [](TekFrmDlgInput& form) {
        type(form, QStringLiteral("Con teclado"));
        // Return in the editor only moves the focus to Aceptar; neither button is the default, so
        // a second Return, on the button itself, accepts.
        QTest::keyClick(form.eDato, Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), form.btnAceptar);
        QTest::keyClick(form.btnAceptar, Qt::Key_Return);
    }));
    EXPECT_EQ(input.Input(), QVariant(QStringLiteral("Con teclado")));
}

TEST_F(DlgInputTest, IntegerInputTakesOnlyDigitsAndBackspace) {
    TekDlgInput input;
    input.setInputType(tiInteger);
    EXPECT_TRUE(execute(input, QString(), [](TekFrmDlgInput& form) {
        // From "1a2-3,4.5 6" the letter, minus, both separators and the space are dropped, leaving
        // 123456; Backspace then gives 12345, returned as an Int.
        type(form, QStringLiteral("1a2-3,4.5 6"));
        EXPECT_EQ(form.eDato->text(), QStringLiteral("123456"));
        QTest::keyClick(form.eDato, Qt::Key_Backspace);
        EXPECT_EQ(form.eDato->text(), QStringLiteral("12345"));
        accept(form);
    }));
    EXPECT_EQ(input.Input().typeId(), QMetaType::Int);
    EXPECT_EQ(input.Input().toInt(), 12345);
}

TEST_F(DlgInputTest, IntegerInputPastesOnlyNumbers) {
    TekDlgInput input;
    input.setInputType(tiInteger);
    execute(input, QString(), [](TekFrmDlgInput& form) {
        // A paste holding any non-digit is refused whole, so "12a" leaves the box empty rather
        // than giving "12", while "34" goes in entire.
        QApplication::clipboard()->setText(QStringLiteral("12a"));
        QTest::keyClick(form.eDato, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(form.eDato->text(), QString());
        QApplication::clipboard()->setText(QStringLiteral("34"));
        QTest::keyClick(form.eDato, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(form.eDato->text(), QStringLiteral("34"));
        cancel(form);
    });
}

TEST_F(DlgInputTest, LettersInANumericBoxBecomeZeroOnLeavingIt) {
    TekDlgInput input;
    input.setInputType(tiInteger);
    // A non-numeric initial value is shown as given and turned into "0" only when the focus leaves
    // the box; accepting then returns Int 0.
    EXPECT_TRUE(execute(input, QStringLiteral("abc"), [](TekFrmDlgInput& form) {
        EXPECT_EQ(form.eDato->text(), QStringLiteral("abc")); // shown as given
        QTest::keyClick(form.eDato, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), form.eDato);
        EXPECT_EQ(form.eDato->text(), QStringLiteral("0"));
        accept(form);
    }));
    EXPECT_EQ(input.Input(), QVariant(0));
}

TEST_F(DlgInputTest, DecimalInputKeepsItsDecimals) {
    const struct {
        const char* typed;
        QString shown;
        double value;
    } cases[] = {
        {"2,5", QStringLiteral("2,5"), 2.5},
        {"1.25", QStringLiteral("1,25"), 1.25}, // the thousands key types the decimal one
        {"3,1.4,1", QStringLiteral("3,141"), 3.141},
        {"-0,75", QStringLiteral("-0,75"), -0.75},
        {"7", QStringLiteral("7"), 7},
    };
    // "1.25" shows "1,25" because the "." key types the decimal comma, and "3,1.4,1" shows "3,141"
    // because every separator after the first is dropped. Return moves the focus to Aceptar, so
    // the text is checked after the box is left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TekDlgInput input;
        input.setInputType(tiDouble);
        EXPECT_TRUE(execute(input, QString(), [&](TekFrmDlgInput& form) {
            type(form, QString::fromUtf8(c.typed));
            QTest::keyClick(form.eDato, Qt::Key_Return);
            EXPECT_EQ(form.eDato->text(), c.shown);
            accept(form);
        }));
        EXPECT_EQ(input.Input().typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(input.Input().toDouble(), c.value);
    }
}

TEST_F(DlgInputTest, PasswordMaskShowsMiddleDots) {
    TekDlgInput input;
    input.setMask(mkPassword);
    EXPECT_TRUE(execute(input, QString(), [](TekFrmDlgInput& form) {
        type(form, QStringLiteral("secreto"));
        // One middle dot per character, seven for "secreto", while Input still returns the plain
        // text.
        EXPECT_EQ(form.eDato->displayText(), QString(7, QChar(0x00B7)));
        accept(form);
    }));
    EXPECT_EQ(input.Input(), QVariant(QStringLiteral("secreto")));
}

TEST_F(DlgInputTest, ResultsOfEachInputType) {
    const struct {
        const char* name;
        tInputType type;
        QVariant initial;
        const char* typed;
        bool accepted;
        QVariant input;
    } cases[] = {
        {"text accepted", tiString, QStringLiteral("x"), "Ventas", true, QStringLiteral("Ventas")},
        {"text cancelled", tiString, QStringLiteral("x"), "Ventas", false, QStringLiteral("")},
        {"integer accepted", tiInteger, QVariant(), "42", true, 42},
        {"integer cancelled", tiInteger, QVariant(), "42", false, 0},
        {"integer not a number", tiInteger, QStringLiteral("xyz"), "", true, 0},
        {"integer from a number", tiInteger, 17, "", true, 17},
        {"decimal accepted", tiDouble, QVariant(), "3,25", true, 3.25},
        {"decimal cancelled", tiDouble, QVariant(), "3,25", false, 0.0},
        {"decimal not a number", tiDouble, QStringLiteral("1-2"), "", true, 0.0},
        {"decimal from a number", tiDouble, 1.5, "", true, 1.5},
        {"decimal that does not convert", tiDouble, QStringLiteral("1.2.3"), "", true, 0.0},
    };
    // A cancelled dialog returns the empty value of its type: "" for text, 0 for integer, 0.0 for
    // decimal. A non-numeric initial value that is accepted also gives 0 or 0.0, as does "1.2.3".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TekDlgInput input;
        input.setInputType(c.type);
        const bool result = execute(input, c.initial, [&](TekFrmDlgInput& form) {
            if (*c.typed)
                type(form, QString::fromUtf8(c.typed));
            if (c.accepted)
                accept(form);
            else
                cancel(form);
        });
        EXPECT_EQ(result, c.accepted);
        // The type is checked on its own because comparing two QVariants may count 0 and 0.0 as
        // equal.
        EXPECT_EQ(input.Input().typeId(), c.input.typeId());
        EXPECT_EQ(input.Input(), c.input);
    }
    // None of these cases, refused conversions included, shows a message box.
    EXPECT_TRUE(fPresenter.fShown.isEmpty());
}

TEST_F(DlgInputTest, AWholeNumberTooLargeIsRefusedWithAMessageAndTheDialogStaysOpen) {
    TekDlgInput input;
    input.setInputType(tiInteger);
    EXPECT_TRUE(execute(input, QString(), [&](TekFrmDlgInput& form) {
        // 99999999999 is larger than 2147483647, the largest int, so accepting is refused with a
        // message, the dialog stays open and the typed text is kept.
        type(form, QStringLiteral("99999999999"));
        accept(form);
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(fPresenter.fShown.size(), 1);
        EXPECT_TRUE(fPresenter.fShown[0].startsWith(
            QStringLiteral("Error|El número es demasiado grande.")));
        EXPECT_EQ(form.eDato->text(), QStringLiteral("99999999999")); // nothing lost
        QTest::keyClick(form.eDato, Qt::Key_Backspace);
        type(form, QStringLiteral("1"));
        // Exactly 2147483647 fits in an int and is accepted.
        form.eDato->setText(QStringLiteral("2147483647"));
        accept(form);
    }));
    EXPECT_EQ(input.Input(), QVariant(2147483647));
}

TEST_F(DlgInputTest, ARequiredValueIsAskedFor) {
    // The form is used directly without TekDlgInput, so the timer's actions run inside ShowModal's
    // loop instead of Execute's.
    TekFrmDlgInput form;
    form.setRequiredValue(true);
    QTimer::singleShot(0, [&] {
        // With a required value, accepting an empty box records the error and keeps the form open;
        // after "algo" is typed it accepts with mrOk.
        accept(form);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(fPresenter.fShown,
                  QStringList{QStringLiteral("Error|Es necesario indicar un valor")});
        type(form, QStringLiteral("algo"));
        accept(form);
    });
    EXPECT_EQ(form.ShowModal(), TForm::mrOk);
    EXPECT_EQ(form.Value(), QVariant(QStringLiteral("algo")));
}

TEST_F(DlgInputTest, TheDialogsLayout) {
    TekFrmDlgInput form;
    form.show();
    EXPECT_EQ(form.objectName(), QStringLiteral("ekFrmDlgInput"));
    // The minimum size equals the maximum size, so the 382 by 158 form cannot be resized.
    EXPECT_EQ(form.size(), QSize(382, 158));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.Panel1->geometry(), QRect(10, 10, 362, 94));
    EXPECT_EQ(form.Panel1->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form.lDescription->height(), 41);
    EXPECT_EQ(form.eDato->height(), 21);
    EXPECT_GT(form.eDato->y(), form.lDescription->y());
    EXPECT_EQ(form.btnAceptar->geometry(), QRect(150, 120, 104, 30));
    EXPECT_EQ(form.btnCancelar->geometry(), QRect(270, 120, 104, 30));
    EXPECT_EQ(form.btnAceptar->text(), QStringLiteral("Aceptar"));
    EXPECT_EQ(form.btnCancelar->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(form.btnAceptar->toolTip(), QStringLiteral("Aceptar"));
    EXPECT_EQ(form.btnCancelar->toolTip(), QStringLiteral("Cancelar "));
    EXPECT_EQ(form.btnAceptar->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form.btnAceptar->nextInFocusChain(), form.btnCancelar);
    // Since neither button is the default, Return in the editor reaches the form's own handling,
    // which moves the focus instead of accepting.
    EXPECT_FALSE(form.btnAceptar->isDefault());
    EXPECT_FALSE(form.btnCancelar->isDefault());
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The form is centred on the primary screen: on a 1920 by 1080 screen it sits at ((1920 - 382)
    // / 2, (1080 - 158) / 2) = (769, 461).
    EXPECT_EQ(form.pos(), QPoint((screen.width() - 382) / 2, (screen.height() - 158) / 2));
}

} // namespace
