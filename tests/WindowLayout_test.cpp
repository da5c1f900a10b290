// Every window shows each of its texts whole and inside itself, whatever font the machine
// gives. ctest runs these tests with DejaVu Sans (wide) and again with Liberation Sans (Arial's
// metrics); see tests/fonts.
#include "conversion/fMain.h"
#include "dialogs/ekEntornoDlgProcess.h"
#include "dialogs/fekFrmdlgInput.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TestProgram.h"
#include "update/fUpdaterProgress.h"
#include "widgets/ControlsGui.h"
#include "widgets/FitText.h"
#include "windows/fAcercaDe.h"
#include "windows/fSplash.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

// A rectangle of widget, in its window's coordinates.
QRect InWindow(const QWidget* widget, const QRect& rect) {
    // mapTo gives the widget's origin in its window, and the rectangle is moved by that offset: a
    // widget at (10, 20) maps (0, 0, 5 x 5) to (10, 20, 5 x 5).
    return rect.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
}

// The part of widget that can be seen: its rectangle clipped by each parent up to its window.
QRect VisiblePart(const QWidget* widget) {
    QRect visible = InWindow(widget, widget->rect());
    // Intersects with each ancestor up to and including the window, then stops. For example, a
    // label 100 wide at x 250 inside a parent 300 wide keeps only x 250 to 299. A widget that is
    // itself a window keeps its whole rectangle.
    for (const QWidget* parent = widget->parentWidget(); parent && !widget->isWindow();
         parent = parent->parentWidget()) {
        visible &= InWindow(parent, parent->rect());
        if (parent->isWindow())
            break;
    }
    return visible;
}

std::string Show(const QRect& rect) {
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

// Class name, object name and quoted text, used in failure messages.
std::string Describe(const QWidget* widget, const QString& text) {
    return (widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName() +
            QStringLiteral(" \"") + text + u'"')
        .toStdString();
}

// A text as drawn: where it must be wholly seen, in window coordinates.
struct DrawnText {
    // The drawing widget, used to skip overlaps with its own ancestors and descendants.
    const QWidget* widget;
    QString text;
    // In the widget's coordinates when built, and moved to window coordinates by ExpectTextsFit.
    QRect rect;
};

// The text rectangle a label needs, checking that the label is big enough for it.
QRect LabelText(const QLabel* label) {
    // contentsRect leaves out the frame and margins, so sizes are compared net of them.
    const QRect contents = label->contentsRect();
    QSize needed;
    if (label->wordWrap()) {
        // Each word on a line of its own at worst, and all the lines within the height.
        const QFontMetrics metrics(label->font());
        // A word wider than the label can never wrap, so each one must fit alone.
        for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts))
            EXPECT_LE(metrics.horizontalAdvance(word), contents.width()) << Describe(label, word);
        // heightForWidth counts the whole label, so the frame's height is taken off: a label 60
        // high with 50 of contents and a heightForWidth of 58 needs 48.
        needed = QSize(contents.width(), label->heightForWidth(label->width()) -
                                             (label->height() - contents.height()));
    } else {
        // sizeHint includes frame and margins, so the gap between size and contents size is
        // subtracted.
        needed = label->sizeHint() - (label->size() - contents.size());
    }
    EXPECT_LE(needed.width(), contents.width()) << Describe(label, label->text());
    EXPECT_LE(needed.height(), contents.height()) << Describe(label, label->text());
    // An ellipsis in the text means it has already been cut short, which counts as a failure.
    EXPECT_FALSE(label->text().contains(QChar(0x2026))) << "cut short: " << Describe(label, {});
    // Places the needed size inside the contents as the label's alignment does, giving where the
    // text is drawn.
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, contents);
}

// The text (and icon) rectangle a push button needs, checking that the button is big enough.
QRect ButtonText(const QAbstractButton* button) {
    // Ampersands mark shortcuts and are not drawn, so they are removed before measuring.
    const QString text = QString(button->text()).remove(u'&');
    // Buttons other than push buttons are only checked against their size hint, and their whole
    // rectangle stands as the text area.
    if (!qobject_cast<const QPushButton*>(button)) {
        EXPECT_LE(button->sizeHint().width(), button->width()) << Describe(button, text);
        return button->rect();
    }
    const QStyle* style = button->style();
    const QFontMetrics metrics(button->font());
    const bool icon = !button->icon().isNull();
    // Icon width plus a four-pixel gap: a text 80 wide with a 16-pixel icon needs 100 before
    // margins.
    QSize needed(metrics.horizontalAdvance(text) + (icon ? button->iconSize().width() + 4 : 0),
                 qMax(metrics.height(), icon ? button->iconSize().height() : 0));
    // The button margin is added on both sides across, and the frame width on both sides down.
    needed += 2 * QSize(style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button),
                        style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    EXPECT_LE(needed.width(), button->width()) << Describe(button, text);
    EXPECT_LE(needed.height(), button->height()) << Describe(button, text);
    return QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter, needed, button->rect());
}

// The texts a widget draws, each rectangle in the widget's own coordinates.
QList<DrawnText> TextsOf(const QWidget* widget) {
    QList<DrawnText> texts;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (!label->text().isEmpty())
            texts.append({label, label->text(), LabelText(label)});
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        const auto* tool = qobject_cast<const QToolButton*>(button);
        // Tool buttons that show only an icon draw no text even when they have one.
        const bool iconOnly = tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly;
        if (!button->text().isEmpty() && !iconOnly)
            texts.append({button, button->text(), ButtonText(button)});
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        const int needed = QFontMetrics(group->font()).horizontalAdvance(group->title());
        EXPECT_LE(needed, group->width()) << Describe(group, group->title());
        // The title is kept as a strip one pixel high at the group's top left, enough to test
        // overlap with other texts.
        texts.append({group, group->title(), QRect(0, 0, needed, 1)});
    } else if (const auto* bar = qobject_cast<const QProgressBar*>(widget)) {
        // The whole bar, its frame included, is seen.
        texts.append({bar, bar->text(), bar->rect()});
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
        const QFontMetrics metrics(tabs->font());
        for (int i = 0; i < tabs->count(); ++i) {
            // Each tab must be at least as wide as its text, and the tab's rectangle stands as the
            // text's place.
            EXPECT_GE(tabs->tabRect(i).width(), metrics.horizontalAdvance(tabs->tabText(i)))
                << Describe(tabs, tabs->tabText(i));
            texts.append({tabs, tabs->tabText(i), tabs->tabRect(i)});
        }
    } else if (const auto* menus = qobject_cast<const QMenuBar*>(widget)) {
        const QFontMetrics metrics(menus->font());
        for (QAction* action : menus->actions()) {
            // Separators and hidden actions take no place in the bar.
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QRect place = menus->actionGeometry(action);
            const QString text = action->text().remove(u'&');
            EXPECT_GE(place.width(), metrics.horizontalAdvance(text)) << Describe(menus, text);
            texts.append({menus, text, place});
        }
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        // Combo boxes and line edits add no drawn text; they are only checked for size, so they
        // never count in overlap checks.
        EXPECT_LE(combo->sizeHint().width(), combo->width()) << Describe(combo, {});
        EXPECT_LE(combo->minimumSizeHint().height(), combo->height()) << Describe(combo, {});
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget);
               edit && !qobject_cast<const QComboBox*>(edit->parentWidget())) {
        // (A combo box's own edit is checked with the box.)
        EXPECT_LE(edit->minimumSizeHint().height(), edit->height()) << Describe(edit, {});
    }
    return texts;
}

bool Related(const QWidget* a, const QWidget* b) {
    // A widget's text is expected to lie over its ancestors and descendants, such as a group title
    // above its children.
    return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}

// Every text of window's visible widgets fits its widget, lies wholly inside the window (and
// inside the widgets that hold it) and runs into no other text.
void ExpectTextsFit(const QWidget& window) {
    SCOPED_TRACE(window.metaObject()->className());
    // The checks need the shown geometry; a fatal assertion ends this function early.
    ASSERT_TRUE(window.isVisible());
    QList<DrawnText> drawn;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Widgets hidden within the window, and those belonging to other top-level windows such as
        // child dialogs, are skipped.
        if (!widget->isVisibleTo(&window) || widget->window() != &window)
            continue;
        // Each text is copied so its rectangle can be moved into window coordinates.
        for (DrawnText text : TextsOf(widget)) {
            text.rect = InWindow(widget, text.rect);
            EXPECT_TRUE(VisiblePart(widget).contains(text.rect))
                << Describe(widget, text.text) << " at " << Show(text.rect) << " seen only in "
                << Show(VisiblePart(widget));
            drawn.append(text);
        }
    }
    // A window with no texts at all means nothing was found to check, which fails.
    EXPECT_FALSE(drawn.isEmpty());
    // Each unordered pair is compared once, since j starts after i.
    for (qsizetype i = 0; i < drawn.size(); ++i)
        for (qsizetype j = i + 1; j < drawn.size(); ++j)
            if (!Related(drawn[i].widget, drawn[j].widget)) {
                EXPECT_FALSE(drawn[i].rect.intersects(drawn[j].rect))
                    << Describe(drawn[i].widget, drawn[i].text) << " runs into "
                    << Describe(drawn[j].widget, drawn[j].text);
            }
}

tSoftware& Product() {
    // Shared by every call; Title and VerFull are set again each time, so changes by an earlier
    // test to those two fields are overwritten.
    static tSoftware software;
    software.Title = QStringLiteral("Tabulix");
    software.VerFull = QStringLiteral("1.0.4.12");
    return software;
}

// Windows that remember their place do it in a per-user folder of the test's own.
class WindowLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        // A software description rooted in the temporary folder; a fatal failure in SetUp skips
        // the test body.
        fProgram = test::TestProgram(fFolder.path());
    }

    QTemporaryDir fFolder;
    tSoftware fProgram;
};

} // namespace

TEST_F(WindowLayout, Splash) {
    TSplash splash(Product());
    splash.SetPauseMs(0);
    splash.show();
    // The splash has a fixed design size.
    EXPECT_EQ(splash.size(), QSize(516, 276));
    ExpectTextsFit(splash);
}

TEST_F(WindowLayout, AboutBox) {
    // QPointer turns null when the box is deleted, so the check at 486 shows that closing leads to
    // its deletion once deferred deletes are sent.
    QPointer<TAcercaDe> box = new TAcercaDe(Product(), nullptr);
    box->show();
    EXPECT_EQ(box->size(), QSize(510, 415));
    ExpectTextsFit(*box);
    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST_F(WindowLayout, ProgressWindow) {
    const struct {
        const char* text;
        bool gauge;
        bool cancellable;
    } cases[] = {
        {"Generando excel...", false, false},
        {"Aplicando formato...", true, false},
        {"Cargando datos...", true, true},
        {"Escribiendo el libro con las 1.048.576 filas de la hoja y sus sumatorios...", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QPointer<TekEntornoDlgProcess_> window =
            ShowProcessWindow(QString::fromUtf8(c.text), /*NewWindow=*/true);
        window->show();
        // Gauge and cancel button are set after showing, so the layout is checked in each
        // combination.
        window->SetGaugeVisible(c.gauge);
        window->SetCancellable(c.cancellable);
        ExpectTextsFit(*window);
        // Inside the frame, which is two pixels wide and one pixel in from the edges.
        const QRect inside = window->rect().adjusted(3, 3, -3, -3);
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            // The text's area is the design's, transparent and larger than its text.
            if (control->isVisibleTo(window) && control != window->lTexto) {
                EXPECT_TRUE(inside.contains(control->geometry()))
                    << Describe(control, {}) << Show(control->geometry());
            }
        }
        window->close();
        // Deferred deletes are sent so that the next case gets a fresh window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WindowLayout, InputDialog) {
    TekFrmDlgInput form;
    form.setWindowTitle(QStringLiteral("Introduzca un valor."));
    form.setDescription(QStringLiteral("Introduzca un valor númerico."));
    form.show();
    ExpectTextsFit(form);
}

TEST_F(WindowLayout, UpdaterDownloadWindow) {
    TUpdaterProgress::ShowFrom(1000);
    TUpdaterProgress::Process(400);
    // The window is reached through the class's static calls.
    QPointer<TUpdaterProgress> window = TUpdaterProgress::Current();
    ASSERT_TRUE(window);
    ExpectTextsFit(*window);
    TUpdaterProgress::CloseForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(WindowLayout, MainWindowPages) {
    // Column names and values with accents test non-ASCII text in the pages.
    const QString csv = test::WriteTestFile(fFolder.path(), QStringLiteral("ventas.csv"),
                                            "Fecha,Región,Copias,Importe\n"
                                            "2024-01-05,Aragón,12,340.50\n"
                                            "2024-02-11,Galicia,3,15.25\n");
    // Points the configuration at the CSV, marks each column True, and defines a sum over two
    // columns.
    platform::TIniFile config(fFolder.filePath(QStringLiteral("Config.ini")));
    config.WriteString(QStringLiteral("Fichero"), QStringLiteral("Ruta"), csv);
    for (const char* column : {"Fecha", "Región", "Copias", "Importe"})
        config.WriteString(QStringLiteral("Columnas"), QString::fromUtf8(column),
                           QStringLiteral("True"));
    config.WriteString(QStringLiteral("Sumatorios"), QStringLiteral("Total con IVA"),
                       QStringLiteral("Copias,Importe"));
    // config and services are declared before the window, so they outlive it.
    TMainServices services;
    services.config = &config;
    services.workbookFolder = fFolder.path();
    services.software = &fProgram;
    TMain window(services);
    window.show();

    for (QWidget* page : {window.tabConfiguracion, window.tabDatos, window.tabSumarFilas}) {
        window.cxPageControl1->setCurrentWidget(page);
        // Selecting the first sum shows its column list, checked visible at 570.
        if (page == window.tabSumarFilas && window.liSumatorios->count() > 0)
            window.liSumatorios->setCurrentRow(0);
        // Lets the tab switch and the layout take effect before anything is measured.
        QCoreApplication::processEvents();
        SCOPED_TRACE(
            window.cxPageControl1->tabText(window.cxPageControl1->currentIndex()).toStdString());
        ASSERT_EQ(window.cxPageControl1->currentWidget(), page);
        ExpectTextsFit(window);
    }
    EXPECT_TRUE(window.liSumatoriosColumnas->isVisible());
}

TEST_F(WindowLayout, FixedSizeTextsShrinkAndOnlyThenGetCutShort) {
    QLabel first;
    QLabel second;
    const QString maker = QStringLiteral("Power by Morvasen Software | ");
    const QString version = QStringLiteral("Versión 1.0.4.12");
    const auto fit = [&](int room) {
        // Designed pixel sizes 13 and 11; FitSideBySide returns the width taken within room.
        return FitSideBySide({{&first, maker, 13}, {&second, version, 11}}, room);
    };
    // With ample room, both texts keep their designed sizes and the returned width is their sum.
    const int natural = fit(10000);
    EXPECT_EQ(first.font().pixelSize(), 13);
    EXPECT_EQ(second.font().pixelSize(), 11);
    EXPECT_EQ(natural, first.width() + second.width());

    // A little less room: both one size smaller or more, both whole.
    EXPECT_LE(fit(natural - 10), natural - 10);
    EXPECT_LT(first.font().pixelSize(), 13);
    // Both texts shrink together and keep their two-pixel difference.
    EXPECT_EQ(first.font().pixelSize() - second.font().pixelSize(), 2);
    EXPECT_EQ(first.text(), maker);
    EXPECT_EQ(second.text(), version);
    EXPECT_TRUE(first.toolTip().isEmpty());

    // Too little room even at the smallest size: the first text is cut short, whole in its tip.
    EXPECT_LE(fit(120), 120);
    EXPECT_EQ(first.font().pixelSize(), kSmallestTextPixels);
    EXPECT_TRUE(first.text().endsWith(QChar(0x2026))) << first.text().toStdString();
    EXPECT_EQ(first.toolTip(), maker);
    EXPECT_EQ(second.text(), version);

    // Room again: everything back as designed.
    EXPECT_EQ(fit(10000), natural);
    EXPECT_EQ(first.text(), maker);
    EXPECT_TRUE(first.toolTip().isEmpty());
}
