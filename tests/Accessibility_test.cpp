/*
 * Checks what a screen reader learns through QAccessible: each window's role and title, where the
 * about menu sits and how the keyboard reaches it, and that every reachable control and picture
 * has a name. The fixture builds a shown main window over a temporary folder with the test program
 * and a Config.ini. Modal dialogs are inspected from a zero-delay timer that runs inside their own
 * event loop and then closes them, which lets Execute return.
 */
#include "conversion/fMain.h"
#include "dialogs/ekDlgInput.h"
#include "dialogs/ekEntornoDlgProcess.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/RecordingPresenter.h"
#include "support/TestProgram.h"
#include "widgets/ControlsGui.h"
#include "windows/fAcercaDe.h"
#include "windows/fSplash.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

struct Announced {
    QAccessible::Role role;
    QString name;
};

// What a screen reader is told of a window: its role and its name.
Announced AnnouncedAs(QWidget* window) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
    // A widget without an interface reads as NoRole with no name, which fails any expected role.
    if (!accessible)
        return {QAccessible::NoRole, QString()};
    return {accessible->role(), accessible->text(QAccessible::Name)};
}

void ExpectAnnounced(QWidget* window, QAccessible::Role role, const QString& name) {
    const Announced announced = AnnouncedAs(window);
    // The expected name is streamed with the role check so a failure tells which window it was.
    EXPECT_EQ(announced.role, role) << name.toStdString();
    EXPECT_EQ(announced.name, name);
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must exist before the program and the config are placed in it; the ASSERT
        // ends SetUp early otherwise.
        ASSERT_TRUE(fFolder.isValid());
        fProgram = test::TestProgram(fFolder.path());
        fConfig =
            std::make_unique<platform::TIniFile>(fFolder.filePath(QStringLiteral("Config.ini")));
    }

    std::unique_ptr<TMain> openWindow() {
        // The window gets the shared config, the temporary folder as workbook folder and the test
        // program, and is shown so that roles and geometry are those of a visible window.
        TMainServices services;
        services.config = fConfig.get();
        services.workbookFolder = fFolder.path();
        services.software = &fProgram;
        auto window = std::make_unique<TMain>(services);
        window->show();
        return window;
    }

    QTemporaryDir fFolder;
    tSoftware fProgram;
    std::unique_ptr<platform::TIniFile> fConfig;
    test::RecordingPresenter fPresenter;
};

TEST_F(Accessibility, EveryWindowIsAnnouncedAsAWindowOrADialogWithItsTitle) {
    auto main = openWindow();
    ExpectAnnounced(main.get(), QAccessible::Window, QStringLiteral("Tabulix 1.0.0"));

    TSplash splash(fProgram);
    splash.SetPauseMs(0);
    splash.show();
    ExpectAnnounced(&splash, QAccessible::Window, QStringLiteral("Tabulix"));

    ShowProcessText(QStringLiteral("Cargando los datos..."));
    // ShowProcessText leaves the process dialog in the global ekEntornoDlgProcess_, read here
    // before CloseProcessWindow.
    ASSERT_TRUE(ekEntornoDlgProcess_);
    ExpectAnnounced(ekEntornoDlgProcess_, QAccessible::Dialog, QStringLiteral("Procesando..."));
    CloseProcessWindow();

    // The input dialog and the about box are modal: looked at while they are open.
    Announced input{};
    Announced about{};
    Announced aboutSplash{};
    // The timer fires once Execute's modal loop is running, so the active modal widget is the
    // input dialog; Escape closes it and Execute returns.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // An ASSERT in the lambda only leaves the lambda; input keeps its default and the
        // expectations below fail.
        ASSERT_TRUE(dialog);
        input = AnnouncedAs(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    TekDlgInput asker;
    asker.setCaption(QStringLiteral("Nueva Columna"));
    asker.Execute(QString());
    EXPECT_EQ(input.role, QAccessible::Dialog);
    EXPECT_EQ(input.name, QStringLiteral("Nueva Columna"));

    QTimer::singleShot(0, [&] {
        TAcercaDe* box = TAcercaDe::Current();
        ASSERT_TRUE(box);
        about = AnnouncedAs(box);
        // The splash inside it is a part of the box, not a window of its own.
        aboutSplash = AnnouncedAs(box->EmbeddedSplash());
        box->close();
    });
    TAcercaDe::Execute(fProgram, main.get());
    EXPECT_EQ(about.role, QAccessible::Dialog);
    EXPECT_EQ(about.name, QStringLiteral("Acerca de ... "));
    EXPECT_NE(aboutSplash.role, QAccessible::Window);
    // Runs pending deferred deletions so objects queued when the box closed are gone before the
    // fixture is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Accessibility, TheAboutMenuIsInTheMenuBarAtItsRightEndAndReachedByKeyboard) {
    auto main = openWindow();
    widgets::TMenuBar* bar = main->mainMenu;
    QAction* acerca = nullptr;
    // Picks the bar entry whose menu holds acAcercaDe; were several to match, the last would be
    // kept.
    for (QAction* action : bar->actions())
        if (action->menu() && action->menu()->actions().contains(main->acAcercaDe))
            acerca = action;
    ASSERT_TRUE(acerca);
    EXPECT_EQ(acerca->text(), QStringLiteral("Acerca de ..."));

    // A screen reader finds both menus among the bar's children.
    QStringList names;
    QAccessibleInterface* barAccessible = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(barAccessible);
    for (int i = 0; i < barAccessible->childCount(); ++i)
        names.append(barAccessible->child(i)->text(QAccessible::Name));
    EXPECT_TRUE(names.contains(QStringLiteral("Actualizar"))) << names.join(u'|').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Acerca de ..."))) << names.join(u'|').toStdString();

    // Drawn at the right end of the bar.
    const QRect place = bar->actionGeometry(acerca);
    // Both edges are checked: it begins past the middle and ends within 30 pixels of the right
    // edge.
    EXPECT_GT(place.left(), bar->width() / 2);
    EXPECT_GE(place.right(), bar->width() - 30);

    // F10 opens the first menu; the right arrow moves on to "Acerca de ...".
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QTest::keyClick(main->edFichero, Qt::Key_F10);
    // Menu activation is asynchronous, so this polls for up to 2000 ms while events are served.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->activeAction() != nullptr; }, 2000));
    EXPECT_EQ(bar->activeAction()->text(), QStringLiteral("Actualizar"));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    QTest::keyClick(popup, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->activeAction() == acerca; }, 2000));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    // The first Escape closes the open menu; the second goes to any popup still open, or else to
    // the bar, to leave menu mode.
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                      : static_cast<QWidget*>(bar),
                    Qt::Key_Escape);
}

// The controls a keyboard reaches and the pictures of a window that a screen reader would
// read out without a name.
QStringList UnnamedControlsAndPictures(QWidget* window) {
    QStringList unnamed;
    // findChildren searches the whole tree, so controls nested in frames and layouts are all
    // checked.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(widget);
        const bool picture = label && !label->pixmap().isNull();
        // Only Tab focus counts as reachable; a label showing a pixmap counts as a picture
        // whatever its focus.
        const bool reachable = widget->focusPolicy() & Qt::TabFocus;
        // Popups (a combo's list) are windows of their own, named when they open.
        if ((!picture && !reachable) || widget->window() != window)
            continue;
        // An editable combo's line edit is read as part of its combo.
        if (qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // A missing interface or a name of blanks alone counts as unnamed; the object name and
        // class locate the widget in the report.
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                         widget->metaObject()->className()));
    }
    return unnamed;
}

TEST_F(Accessibility, EveryControlAndPictureHasAName) {
    auto main = openWindow();
    EXPECT_EQ(UnnamedControlsAndPictures(main.get()), QStringList());

    TSplash splash(fProgram);
    splash.SetPauseMs(0);
    splash.show();
    EXPECT_EQ(UnnamedControlsAndPictures(&splash), QStringList());

    ShowProcessText(QStringLiteral("Cargando los datos..."));
    ASSERT_TRUE(ekEntornoDlgProcess_);
    EXPECT_EQ(UnnamedControlsAndPictures(ekEntornoDlgProcess_), QStringList());
    CloseProcessWindow();

    // Starts non-empty, so if the timer never inspects the box the final comparison with an empty
    // list fails.
    QStringList unnamedInAbout{QStringLiteral("not looked at")};
    QTimer::singleShot(0, [&] {
        TAcercaDe* box = TAcercaDe::Current();
        ASSERT_TRUE(box);
        unnamedInAbout = UnnamedControlsAndPictures(box);
        box->close();
    });
    TAcercaDe::Execute(fProgram, main.get());
    EXPECT_EQ(unnamedInAbout, QStringList());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
