/*
 * Tests for the program's window base class TForm and its panel TPanel, driven through Qt widgets
 * and key events. TestForm fixes the screen size and records closes, so each geometry test
 * computes its expected place from an 800 by 600 screen. FormTest gives each test a temporary
 * per-user folder, writes saved geometry sections before a window is shown and reads back what
 * showing and closing wrote. FormKeysTest builds one window holding edits, a combo, a plain text
 * edit, a table and a button, to check how keys move the focus or are left to the control that has
 * it.
 */
#include "environment/ekEntornoClassGui.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/RecordingPresenter.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

using namespace tabulix;
using platform::TIniFile;

namespace {

// A window of the program as a derived class makes it: named, sized, placed and given its
// per-user folder (none unless a test gives one) in its constructor. Its screen is 800 by 600
// unless a test gives another.
class TestForm : public TForm {
public:
    // Settings folder, name, place and size are all set before any show, so the first show sees
    // the window as it was designed.
    explicit TestForm(const QString& folder = QString(), QSize design = QSize(400, 300),
                      QPoint place = QPoint(10, 20), QSize screen = QSize(800, 600))
        : fScreen(screen) {
        setSettingsFolder(folder);
        setObjectName(QStringLiteral("Prueba"));
        move(place);
        resize(design);
    }

    // What FormClose hands back to the close; caHide lets the close go on, while caNone makes it
    // refuse.
    TCloseAction fCloseAction = caHide;
    // When set, each FormClose appends the window's name, so a test can see in what order windows
    // were closed.
    QStringList* fCloseLog = nullptr;

protected:
    // Returning the fixed size makes every centring and off-screen check independent of the
    // machine's real screen.
    QSize ScreenSize() const override { return fScreen; }
    void FormClose(TCloseAction& action) override {
        if (fCloseLog)
            fCloseLog->append(objectName());
        action = fCloseAction;
    }

private:
    QSize fScreen;
};

// The real screen, as the program's windows see it.
class ScreenOfTheSystem : public TForm {
public:
    // Exposes the protected ScreenSize without overriding it, so the test reads what the base
    // class itself reports.
    QSize screenSize() const { return ScreenSize(); }
};

// The per-user folder of every test is a temporary one.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

    // The geometry file of the test windows' screen, 800 by 600.
    TIniFile geometry(const QString& resolution = QStringLiteral("600_x_800")) const {
        return TIniFile(fDir.filePath(QStringLiteral("form_settings_%1.ini").arg(resolution)));
    }
    // Writes the whole section as a close would, under the name TestForm gives its windows; top
    // comes before left, and an initMax of 1 marks a window saved maximised.
    void writeGeometry(QSize design, int top, int left, QSize size, int initMax = 0) {
        TIniFile file = geometry();
        file.ReplaceSection(QStringLiteral("Prueba"),
                            {{QStringLiteral("Design_Height"), QString::number(design.height())},
                             {QStringLiteral("Design_Width"), QString::number(design.width())},
                             {QStringLiteral("Design_Position"), QStringLiteral("0")},
                             {QStringLiteral("Top"), QString::number(top)},
                             {QStringLiteral("Left"), QString::number(left)},
                             {QStringLiteral("InitMax"), QString::number(initMax)},
                             {QStringLiteral("Height"), QString::number(size.height())},
                             {QStringLiteral("Width"), QString::number(size.width())}});
    }
    // The "(ninguno)" default tells a key that was never written apart from one written empty.
    QString read(const QString& key, const TIniFile& file) const {
        return file.ReadString(QStringLiteral("Prueba"), key, QStringLiteral("(ninguno)"));
    }

    // fDir must stay declared before fFolder, because fFolder is built from fDir's path during
    // member initialisation.
    QTemporaryDir fDir;
    // The trailing slash matters, since the tests compare SettingsFolder against this exact text.
    const QString fFolder = fDir.path() + u'/';
    // fShown collects the messages the program shows; tests expect it to stay empty unless
    // something fails.
    test::RecordingPresenter fPresenter;
};

TEST(FormScreen, IsThePrimaryScreen) {
    ASSERT_TRUE(QGuiApplication::primaryScreen());
    EXPECT_EQ(ScreenOfTheSystem().screenSize(), QGuiApplication::primaryScreen()->size());
}

// No geometry file exists yet, so the window is centred and both its design and its geometry are
// written.
TEST_F(FormTest, FirstShowCentresAboveTheTaskbarAndWritesDesignAndGeometry) {
    TestForm form(fFolder);
    form.show();
    // (800 - 400) / 2 and (600 - (300 + 35)) / 2, truncated.
    EXPECT_EQ(form.pos(), QPoint(200, 132));
    EXPECT_EQ(form.size(), QSize(400, 300));

    const TIniFile file = geometry();
    EXPECT_EQ(read(QStringLiteral("Design_Height"), file), QStringLiteral("300"));
    EXPECT_EQ(read(QStringLiteral("Design_Width"), file), QStringLiteral("400"));
    EXPECT_EQ(read(QStringLiteral("Design_Position"), file), QStringLiteral("0"));
    EXPECT_EQ(read(QStringLiteral("Top"), file), QStringLiteral("132"));
    EXPECT_EQ(read(QStringLiteral("Left"), file), QStringLiteral("200"));
    EXPECT_EQ(read(QStringLiteral("InitMax"), file), QStringLiteral("0"));
    EXPECT_EQ(read(QStringLiteral("Height"), file), QStringLiteral("300"));
    EXPECT_EQ(read(QStringLiteral("Width"), file), QStringLiteral("400"));
    EXPECT_TRUE(fPresenter.fShown.isEmpty());
}

// The inner scope closes and destroys the first window before the second is built, so the second
// can only use what the close saved.
TEST_F(FormTest, NextWindowOfTheSameDesignGetsThePlaceAndSizeItWasClosedWith) {
    {
        TestForm first(fFolder);
        first.show();
        first.move(50, 60);
        first.resize(500, 350);
        EXPECT_TRUE(first.close());
    }
    TestForm second(fFolder);
    second.show();
    EXPECT_EQ(second.pos(), QPoint(50, 60));
    EXPECT_EQ(second.size(), QSize(500, 350));
    // A restored window keeps the designed position mode rather than being centred again.
    EXPECT_EQ(second.position(), TForm::poDesigned);
}

// The saved design is 400 wide and the new one is 420, so the saved place is ignored: the window
// is centred at (800 - 420) / 2 = 190, with the same top of 132, and the file is rewritten with
// the new design.
TEST_F(FormTest, AChangedDesignStartsAgainFromTheDesign) {
    writeGeometry(QSize(400, 300), 50, 60, QSize(500, 350));
    TestForm changed(fFolder, QSize(420, 300));
    changed.show();
    EXPECT_EQ(changed.pos(), QPoint(190, 132));
    EXPECT_EQ(changed.size(), QSize(420, 300));
    const TIniFile file = geometry();
    EXPECT_EQ(read(QStringLiteral("Design_Width"), file), QStringLiteral("420"));
    EXPECT_EQ(read(QStringLiteral("Width"), file), QStringLiteral("420"));
    EXPECT_EQ(read(QStringLiteral("Top"), file), QStringLiteral("132"));
}

// As the cases show, a top is kept only from 1 to 599 and a left only from 1 to 799; at 0, below
// 0, or at or past the screen's height or width, the place from the constructor, (10, 20), stays.
// The saved size is applied in every case.
TEST_F(FormTest, ASavedPlaceOffTheScreenKeepsTheDesignedPlaceButTheSizeIsApplied) {
    const struct {
        const char* name;
        int top;
        int left;
        QPoint expected;
    } cases[] = {
        {"on the screen", 100, 120, QPoint(120, 100)},
        {"top 0", 0, 120, QPoint(10, 20)},
        {"top negative", -40, 120, QPoint(10, 20)},
        {"top at the screen height", 600, 120, QPoint(10, 20)},
        {"left 0", 100, 0, QPoint(10, 20)},
        {"left at the screen width", 100, 800, QPoint(10, 20)},
        {"left past the screen", 100, 5000, QPoint(10, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeGeometry(QSize(400, 300), c.top, c.left, QSize(450, 320));
        TestForm form(fFolder);
        form.show();
        EXPECT_EQ(form.pos(), c.expected);
        EXPECT_EQ(form.size(), QSize(450, 320));
        // Hiding ends the case without a close, and the next case writes its own section anyway.
        form.hide();
    }
}

TEST_F(FormTest, OnlySizeableAndToolWindowsOfNormalStyleAreRestored) {
    const struct {
        const char* name;
        TForm::TBorderStyle border;
        TForm::TFormStyle style;
        bool settingsLoad;
        bool restored;
    } cases[] = {
        {"sizeable", TForm::bsSizeable, TForm::fsNormal, true, true},
        {"tool window", TForm::bsToolWindow, TForm::fsNormal, true, true},
        {"single border", TForm::bsSingle, TForm::fsNormal, true, false},
        {"dialog border", TForm::bsDialog, TForm::fsNormal, true, false},
        {"no border", TForm::bsNone, TForm::fsNormal, true, false},
        {"sizeable tool window", TForm::bsSizeToolWin, TForm::fsNormal, true, false},
        {"stay on top", TForm::bsSizeable, TForm::fsStayOnTop, true, false},
        {"settings load off", TForm::bsSizeable, TForm::fsNormal, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the section again, because the close at the end of the last case saved
        // that window's own geometry.
        writeGeometry(QSize(400, 300), 100, 120, QSize(450, 320));
        TestForm form(fFolder);
        form.setBorderStyle(c.border);
        form.setFormStyle(c.style);
        form.setSettingsLoad(c.settingsLoad);
        form.show();
        // Only the sizeable and tool-window cases of normal style with settings load on get the
        // saved left 120 and top 100; every other case keeps the constructor's place and size.
        EXPECT_EQ(form.pos(), c.restored ? QPoint(120, 100) : QPoint(10, 20));
        EXPECT_EQ(form.size(), c.restored ? QSize(450, 320) : QSize(400, 300));
        form.close();
    }
}

// A single-border window is not restored, yet its close still writes the place it was moved to,
// while its size stays the designed one.
TEST_F(FormTest, ASingleBorderWindowSavesItsGeometryOnClose) {
    writeGeometry(QSize(400, 300), 100, 120, QSize(450, 320));
    TestForm form(fFolder);
    form.setBorderStyle(TForm::bsSingle);
    form.show();
    form.move(30, 40);
    form.close();
    EXPECT_EQ(read(QStringLiteral("Top"), geometry()), QStringLiteral("40"));
    EXPECT_EQ(read(QStringLiteral("Left"), geometry()), QStringLiteral("30"));
    EXPECT_EQ(form.size(), QSize(400, 300));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // a single border is not resized
}

// The section is written with InitMax set to 1; the window opens maximised only when it has a
// maximise button, and the button setting shows in the window flags.
TEST_F(FormTest, SavedMaximisedStateNeedsTheMaximiseButton) {
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "with maximise button" : "without maximise button");
        writeGeometry(QSize(400, 300), 100, 120, QSize(450, 320), 1);
        TestForm form(fFolder);
        form.setMaximizeButton(button);
        form.show();
        EXPECT_EQ(form.isMaximized(), button);
        EXPECT_EQ(bool(form.windowFlags() & Qt::WindowMaximizeButtonHint), button);
        form.close();
    }
}

TEST_F(FormTest, ControlHeldWhileOpeningSkipsTheRestoreButTheCloseStillSaves) {
    writeGeometry(QSize(400, 300), 100, 120, QSize(450, 320));
    // Pressing Control on a throwaway widget is what makes queryKeyboardModifiers report it; the
    // assertion checks that it did before the window is shown.
    QWidget keyboard;
    QTest::keyPress(&keyboard, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    TestForm form(fFolder);
    form.show();
    // Control is released before the checks, so only the opening ran with it held.
    QTest::keyRelease(&keyboard, Qt::Key_Control, Qt::NoModifier);
    ASSERT_FALSE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    EXPECT_EQ(form.pos(), QPoint(10, 20));
    EXPECT_EQ(form.size(), QSize(400, 300));

    form.move(70, 80);
    form.close();
    EXPECT_EQ(read(QStringLiteral("Top"), geometry()), QStringLiteral("80"));
    EXPECT_EQ(read(QStringLiteral("Left"), geometry()), QStringLiteral("70"));
}

// The saved section lives in the 800 by 600 file, so a 1024 by 768 screen finds nothing to
// restore, writes its own file and leaves the first one at 100.
TEST_F(FormTest, AnotherResolutionUsesAnotherFileAndStartsFromTheDesign) {
    writeGeometry(QSize(400, 300), 100, 120, QSize(450, 320));
    TestForm form(fFolder, QSize(400, 300), QPoint(10, 20), QSize(1024, 768));
    form.show();
    EXPECT_EQ(form.pos(), QPoint(312, 216)); // (1024 - 400) / 2, (768 - 335) / 2
    EXPECT_EQ(form.size(), QSize(400, 300));
    EXPECT_EQ(read(QStringLiteral("Top"), geometry(QStringLiteral("768_x_1024"))),
              QStringLiteral("216"));
    EXPECT_EQ(read(QStringLiteral("Top"), geometry()), QStringLiteral("100"));
}

TEST_F(FormTest, AGeometryThatCannotBeSavedIsReportedAndTheWindowStillCloses) {
    // The folder does not exist under the temporary directory, so every write of the geometry
    // fails.
    TestForm form(fDir.filePath(QStringLiteral("no-existe/")));
    form.show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    // The error is only reported; the close still goes through and hides the window.
    ASSERT_EQ(fPresenter.fShown.size(), 2); // once on the first show, once on the close
    EXPECT_TRUE(fPresenter.fShown[1].startsWith(
        QStringLiteral("Error|No se ha podido guardar la posición de la ventana.")))
        << fPresenter.fShown[1].toStdString();
}

// With caNone the close is refused and the window stays visible, yet the geometry is written
// before that; caHide is set again so the last close succeeds.
TEST_F(FormTest, ARefusedCloseStillSavesTheGeometry) {
    TestForm form(fFolder);
    form.fCloseAction = TForm::caNone;
    form.show();
    form.move(33, 44);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(read(QStringLiteral("Top"), geometry()), QStringLiteral("44"));
    form.fCloseAction = TForm::caHide;
    EXPECT_TRUE(form.close());
}

// Without a folder, SetSettingsValue stores nothing, the read returns its default, the temporary
// folder stays empty and no message is shown.
TEST_F(FormTest, WithoutAPerUserFolderNothingIsWritten) {
    TestForm form;
    form.show();
    form.SetSettingsValue(QStringLiteral("Clave"), QStringLiteral("valor"));
    form.close();
    EXPECT_EQ(form.GetSettingsValue(QStringLiteral("Clave"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_TRUE(QDir(fDir.path()).isEmpty());
    EXPECT_TRUE(fPresenter.fShown.isEmpty());
}

// A dialog opened by one of the program's windows, or by a control inside one, keeps its place
// where that window does; one opened by anything else keeps it nowhere.
TEST_F(FormTest, AWindowOpenedByAnotherKeepsItsPlaceInThatOnesFolder) {
    TestForm owner(fFolder);
    auto* control = new QLineEdit(&owner);
    EXPECT_EQ(TForm(&owner).SettingsFolder(), fFolder);
    EXPECT_EQ(TForm(control).SettingsFolder(), fFolder);
    QWidget plain;
    EXPECT_EQ(TForm(&plain).SettingsFolder(), QString());
    // With no widget given, the form has no folder.
    EXPECT_EQ(TForm().SettingsFolder(), QString());
}

// Loading stays true until the first show. A write returns an empty string when it succeeds, keys
// are matched without regard to case, values go to form_settings.ini under the window's name, and
// a key never written gives back the default.
TEST_F(FormTest, LoadingAndSettingsStore) {
    TestForm form(fFolder);
    EXPECT_TRUE(form.Loading());
    form.show();
    EXPECT_FALSE(form.Loading());
    EXPECT_EQ(form.SetSettingsValue(QStringLiteral("Columna"), QStringLiteral("Ancho 20")),
              QString());
    EXPECT_EQ(form.GetSettingsValue(QStringLiteral("COLUMNA"), QStringLiteral("def")),
              QStringLiteral("Ancho 20"));
    EXPECT_EQ(TIniFile(fDir.filePath(QStringLiteral("form_settings.ini")))
                  .ReadString(QStringLiteral("Prueba"), QStringLiteral("Columna"), QString()),
              QStringLiteral("Ancho 20"));
    EXPECT_EQ(form.GetSettingsValue(QStringLiteral("Otra"), QStringLiteral("def")),
              QStringLiteral("def"));
}

// Keys ------------------------------------------------------------------------------------

class FormKeysTest : public FormTest {
protected:
    // The form is made here, inside the optional, so TearDown can destroy it before the base
    // fixture's teardown runs; fModel is declared before fForm, so the table's model outlives the
    // table.
    void SetUp() override {
        FormTest::SetUp();
        fForm.emplace(fFolder);
        auto* layout = new QVBoxLayout(&*fForm);
        for (QLineEdit*& edit : fEdits) {
            edit = new QLineEdit;
            layout->addWidget(edit);
        }
        // Controls are added in layout order: three edits, the editable combo, the plain text
        // edit, the table and the button, which is the order the Enter key walks.
        fCombo = new QComboBox;
        fCombo->setEditable(true);
        fCombo->addItems({QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres")});
        layout->addWidget(fCombo);
        fMemo = new QPlainTextEdit;
        layout->addWidget(fMemo);
        fTable = new QTableView;
        fModel.setRowCount(3);
        fModel.setColumnCount(2);
        fTable->setModel(&fModel);
        // The table starts at row 0, column 0, which the table test expects to come back to.
        fTable->setCurrentIndex(fModel.index(0, 0));
        layout->addWidget(fTable);
        fButton = new QPushButton(QStringLiteral("Pulsar"));
        layout->addWidget(fButton);
        fForm->show();
        fForm->activateWindow();
        // Keys go to the focused control, and focus only follows within an active window, so every
        // test waits for activation first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&*fForm));
    }
    void TearDown() override {
        fForm.reset();
        FormTest::TearDown();
    }

    // Sends the key to the focused control, as the keyboard does.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, modifiers);
    }
    void focus(QWidget* widget) {
        widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }

    QStandardItemModel fModel;
    std::optional<TestForm> fForm;
    QLineEdit* fEdits[3] = {};
    QComboBox* fCombo = nullptr;
    QPlainTextEdit* fMemo = nullptr;
    QTableView* fTable = nullptr;
    QPushButton* fButton = nullptr;
};

// Starting on edit 0, the focus goes 0 to 1 with Return, 1 to 2 with keypad Enter, back to 1 with
// Shift+Return, back to 0 with Up and on to 1 with Down.
TEST_F(FormKeysTest, EnterUpAndDownMoveTheFocusBetweenEdits) {
    focus(fEdits[0]);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int focusAfter;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, 1},    {Qt::Key_Enter, Qt::KeypadModifier, 2},
        {Qt::Key_Return, Qt::ShiftModifier, 1}, {Qt::Key_Up, Qt::NoModifier, 0},
        {Qt::Key_Down, Qt::NoModifier, 1},
    };
    for (const auto& step : steps) {
        press(step.key, step.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), fEdits[step.focusAfter])
            << "key " << step.key << " should reach edit " << step.focusAfter;
    }
    EXPECT_TRUE(fForm->isVisible());
}

TEST_F(FormKeysTest, EscapeClosesTheWindow) {
    focus(fEdits[1]);
    press(Qt::Key_Escape);
    EXPECT_FALSE(fForm->isVisible());
}

// Down picks the combo's next item instead of moving the focus; the focus may sit on the combo's
// inner line edit, hence the ancestor check.
TEST_F(FormKeysTest, AnEditableComboKeepsUpAndDown) {
    focus(fCombo);
    fCombo->setCurrentIndex(0);
    press(Qt::Key_Down);
    EXPECT_EQ(fCombo->currentIndex(), 1);
    EXPECT_TRUE(fCombo->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == fCombo);
    // The plain text edit follows the combo in the layout, so it gets the focus.
    press(Qt::Key_Return); // Enter still moves on
    EXPECT_EQ(QApplication::focusWidget(), fMemo);
}

// Return breaks the line and Up and Down move the text cursor, so the focus stays and the text is
// "uno", a line break, then "dos".
TEST_F(FormKeysTest, APlainTextEditKeepsEnterUpAndDown) {
    focus(fMemo);
    QTest::keyClicks(fMemo, QStringLiteral("uno"));
    press(Qt::Key_Return);
    QTest::keyClicks(fMemo, QStringLiteral("dos"));
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), fMemo);
    EXPECT_EQ(fMemo->toPlainText(), QStringLiteral("uno\ndos"));
    press(Qt::Key_Escape); // but not Escape
    EXPECT_FALSE(fForm->isVisible());
}

// Down moves to row 1, Return does not move on, and Up goes back to row 0; Escape does not close
// the window.
TEST_F(FormKeysTest, ATableKeepsEveryKey) {
    focus(fTable);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Up, Qt::Key_Escape}) {
        press(key);
        EXPECT_EQ(QApplication::focusWidget(), fTable) << "key " << key;
    }
    EXPECT_EQ(fTable->currentIndex(), fModel.index(0, 0)); // down, then up again
    EXPECT_TRUE(fForm->isVisible());
}

// Return presses the button exactly once and does not move the focus away from it.
TEST_F(FormKeysTest, EnterOnAFocusedButtonPressesIt) {
    int clicks = 0;
    QObject::connect(fButton, &QPushButton::clicked, [&] { ++clicks; });
    focus(fButton);
    press(Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), fButton);
}

// With key preview off, Return and Down leave the focus on edit 0 and Escape does not close the
// window.
TEST_F(FormKeysTest, WithoutKeyPreviewTheKeysAreLeftToTheControls) {
    fForm->setKeyPreview(false);
    focus(fEdits[0]);
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), fEdits[0]);
    press(Qt::Key_Escape);
    EXPECT_TRUE(fForm->isVisible());
}

// The flag makes the window skip the next key and then clears itself, so only the second Return
// moves on.
TEST_F(FormKeysTest, KeyDownExitLeavesTheNextKeyAlone) {
    focus(fEdits[0]);
    fForm->setKeyDownExit(true);
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), fEdits[0]);
    EXPECT_FALSE(fForm->KeyDownExit());
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), fEdits[1]);
}

// Variables, local variables, embedded windows, modal use ---------------------------------

TEST(FormVariables, WritingSplitsAtTheSeparatorKeepingQuotedRuns) {
    const struct {
        const char* name;
        QString text;
        QStringList items;
    } cases[] = {
        {"commas", QStringLiteral("a=1,b=2"), {QStringLiteral("a=1"), QStringLiteral("b=2")}},
        {"own separator",
         QStringLiteral("separador=;a=1;b=2,3"),
         {QStringLiteral("a=1"), QStringLiteral("b=2,3")}},
        {"own separator any case",
         QStringLiteral("SEPARADOR=|x|y"),
         {QStringLiteral("x"), QStringLiteral("y")}},
        {"line breaks",
         QStringLiteral("a\r\nb\nc"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"double quotes",
         QStringLiteral("a=\"x,y\",b"),
         {QStringLiteral("a=\"x,y\""), QStringLiteral("b")}},
        {"single quotes",
         QStringLiteral("'x,y',b"),
         {QStringLiteral("'x,y'"), QStringLiteral("b")}},
        {"unclosed quote",
         QStringLiteral("a,\"b,c"),
         {QStringLiteral("a"), QStringLiteral("\"b,c")}},
        {"empty items", QStringLiteral(",,a,,b,"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"blanks are kept",
         QStringLiteral(" a , b"),
         {QStringLiteral(" a "), QStringLiteral(" b")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form;
        form.setVariables(c.text);
        EXPECT_EQ(form.VariablesList(), c.items);
    }
}

// With no variables the text is empty. Reading joins the items with commas whatever the separator
// was, quotes an item holding a blank or a comma, and doubles any quotes already inside.
TEST(FormVariables, ReadingQuotesWhatNeedsIt) {
    TForm form;
    EXPECT_EQ(form.Variables(), QString());
    form.setVariables(QStringLiteral("separador=;a=1;dos palabras;con,coma;\"citado\""));
    EXPECT_EQ(form.Variables(),
              QStringLiteral("a=1,\"dos palabras\",\"con,coma\",\"\"\"citado\"\"\""));
}

TEST(FormVariables, ABlankTextKeepsThePreviousList) {
    // The second constructor argument sets the variables text, as setVariables does.
    TForm form(nullptr, QStringLiteral("a=1,b=2"));
    form.setVariables(QStringLiteral("  "));
    EXPECT_EQ(form.VariablesList(), (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2")}));
}

// A missing name gives an invalid QVariant and an empty string. Setting "name" after "NAME"
// replaces the value and the spelling but keeps the entry at index 0, so there are still two.
TEST(FormLocalVars, NamesAreComparedWithoutCaseAndTheLastSpellingIsKept) {
    TForm form;
    EXPECT_FALSE(form.GetLocalVar(QStringLiteral("nada")).isValid());
    EXPECT_EQ(form.GetLocalVarAsString(QStringLiteral("nada")), QString());
    form.SetLocalVar(QStringLiteral("NAME"), 1);
    form.SetLocalVar(QStringLiteral("otro"), QStringLiteral("x"));
    form.SetLocalVar(QStringLiteral("name"), 2.5);
    ASSERT_EQ(form.LocalVars().size(), 2);
    EXPECT_EQ(form.LocalVars()[0].Codigo, QStringLiteral("name"));
    EXPECT_EQ(form.GetLocalVar(QStringLiteral("Name")), QVariant(2.5));
    EXPECT_EQ(form.GetLocalVarAsString(QStringLiteral("OTRO")), QStringLiteral("x"));
}

// Settings load is off and TestForm gives no folder, so nothing is restored; the windows are shown
// only so the host's end can be seen closing them.
TEST(FormEmbedded, RegisteredWindowsAreFoundByNameAndClosedLastFirst) {
    QStringList closed;
    TestForm first, second;
    first.setObjectName(QStringLiteral("Primera"));
    second.setObjectName(QStringLiteral("Segunda"));
    first.fCloseLog = second.fCloseLog = &closed;
    first.setSettingsLoad(false);
    second.setSettingsLoad(false);
    first.show();
    second.show();
    {
        TForm host;
        host.EmbeddedRegister(&first);
        host.EmbeddedRegister(&second);
        // Registered windows are found by object name without regard to case, and an unknown name
        // gives null.
        EXPECT_EQ(host.Embedded(QStringLiteral("SEGUNDA")), &second);
        EXPECT_EQ(host.Embedded(QStringLiteral("tercera")), nullptr);
    }
    // Destroying the host closed both windows, the last registered first; FormClose left caHide,
    // so both are hidden.
    EXPECT_EQ(closed, (QStringList{QStringLiteral("Segunda"), QStringLiteral("Primera")}));
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
}

// A zero-delay timer fires inside the modal run. Setting a result ends the run with that result,
// hides the window and puts its modality back to non-modal; during the run the window is
// application-modal, and a close with no result gives mrCancel.
TEST_F(FormTest, ShowModalReturnsTheResultOrCancelWhenClosed) {
    TestForm form(fFolder);
    QTimer::singleShot(0, &form, [&] { form.setModalResult(TForm::mrOk); });
    EXPECT_EQ(form.ShowModal(), TForm::mrOk);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowModality(), Qt::NonModal);

    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.windowModality(), Qt::ApplicationModal);
        form.close();
    });
    EXPECT_EQ(form.ShowModal(), TForm::mrCancel);
}

// While FormClose answers caNone, a result does not end the run: the window stays and ModalResult
// goes back to mrNone. Once caHide is set, the next result ends it.
TEST_F(FormTest, AResultDoesNotEndTheModalRunWhileFormCloseKeepsTheWindow) {
    TestForm form(fFolder);
    form.fCloseAction = TForm::caNone;
    QTimer::singleShot(0, &form, [&] {
        form.setModalResult(TForm::mrOk);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.ModalResult(), TForm::mrNone);
        form.fCloseAction = TForm::caHide;
        form.setModalResult(TForm::mrCancel);
    });
    EXPECT_EQ(form.ShowModal(), TForm::mrCancel);
}

// Settings load is off so the window keeps the constructor's place; bringing it to front sets the
// stay-on-top flag and keeps it visible without changing its geometry.
TEST(FormBringToFront, KeepsTheWindowOnTopWithoutMovingIt) {
    TestForm form;
    form.setSettingsLoad(false);
    form.show();
    const QRect before = form.geometry();
    form.ekBringToFront();
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.geometry(), before);
}

// Panel -----------------------------------------------------------------------------------

TEST(Panel, ControlsFollowTheEnabledStateWhileLabelsKeepTheirLook) {
    QWidget window;
    auto* panel = new TPanel(&window);
    auto* layout = new QVBoxLayout(panel);
    auto* label = new QLabel(QStringLiteral("Fichero CSV"));
    auto* edit = new QLineEdit;
    layout->addWidget(label);
    layout->addWidget(edit);
    window.show();
    const QImage enabledLook = label->grab().toImage();

    panel->setEnabled(false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(label->grab().toImage(), enabledLook);

    panel->setEnabled(true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(label->grab().toImage(), enabledLook);
}

// VisibleWithEfect stays true while the panel slides out; once hidden it is back at (20, 30).
// Showing starts it to the right of that place and slides it in. The vertical slide goes down and
// ends hidden at the same place. QTRY macros keep handling events until their condition holds.
TEST(Panel, SlidesEndVisibleOrHiddenInTheirPlace) {
    QWidget window;
    window.resize(400, 300);
    auto* panel = new TPanel(&window);
    panel->setGeometry(20, 30, 200, 100);
    window.show();

    panel->setVisibleWithEfect(false);
    EXPECT_TRUE(panel->VisibleWithEfect()); // still sliding out
    QTRY_VERIFY(panel->isHidden());
    EXPECT_EQ(panel->pos(), QPoint(20, 30));

    panel->setVisibleWithEfect(true);
    EXPECT_TRUE(panel->VisibleWithEfect());
    EXPECT_GT(panel->pos().x(), 20); // coming in from the right
    QTRY_COMPARE(panel->pos(), QPoint(20, 30));

    panel->setVisibleWithEfectVer(false);
    QTest::qWait(TPanel::kSlideMilliseconds / 2);
    EXPECT_GT(panel->pos().y(), 30); // going down
    QTRY_VERIFY(!panel->VisibleWithEfectVer());
    EXPECT_EQ(panel->pos(), QPoint(20, 30));
}

} // namespace
