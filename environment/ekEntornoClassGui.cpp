/*
 * Implements the program's base window and its sliding panel on Qt widgets. A TForm applies its
 * design through window flags. On its first show it runs Loaded, which restores geometry from a
 * per-resolution INI file, and then centres the window and fixes its size as the design asks.
 * Closing runs FormClose and saves the geometry through WriteEntries, which rewrites a whole INI
 * section at once. An application-wide event filter sends key presses of the window's own widgets
 * to handleKeyPress, and ShowModal runs a nested event loop that hideEvent or the destructor ends;
 * TPanel animates its position and lends its labels a shared proxy style so they look enabled
 * while it is disabled.
 */
#include "environment/ekEntornoClassGui.h"

#include "environment/ekEntornoFunc.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>

namespace tabulix {
namespace {

// Room left for the taskbar when a window is first centred.
constexpr int kTaskbarAllowance = 35;

// Key names in each window's section of the geometry file; the three design keys tell whether the
// saved geometry still belongs to the current design.
const QString kDesignHeight = QStringLiteral("Design_Height");
const QString kDesignWidth = QStringLiteral("Design_Width");
const QString kDesignPosition = QStringLiteral("Design_Position");
const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
const QString kInitMax = QStringLiteral("InitMax");
const QString kHeight = QStringLiteral("Height");
const QString kWidth = QStringLiteral("Width");

// Reads the value as text and parses it, so a missing key, an empty value or text such as "12a"
// all give def, while "-5" gives -5.
int ReadInteger(const platform::TIniFile& file, const QString& section, const QString& key,
                int def) {
    bool ok = false;
    const int value = file.ReadString(section, key, QString()).toInt(&ok);
    return ok ? value : def;
}

// Writes the entries into the section in one file write, keeping its other keys.
void WriteEntries(platform::TIniFile& file, const QString& section,
                  const QList<platform::TIniFile::Entry>& entries) {
    // Starts from the section's current entries so that keys not given here survive the
    // ReplaceSection rewrite.
    QList<platform::TIniFile::Entry> merged = file.ReadSectionValues(section);
    for (const auto& entry : entries) {
        // Names are matched through ComparableName, so a key already present under another
        // spelling gets the new value in place and keeps its existing spelling, instead of being
        // appended a second time.
        const QString name = platform::TIniFile::ComparableName(entry.first);
        auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& existing) {
            return platform::TIniFile::ComparableName(existing.first) == name;
        });
        if (same != merged.end())
            same->second = entry.second;
        else
            merged.append(entry);
    }
    file.ReplaceSection(section, merged);
}

// An item that is empty or holds a space, a control character, a comma or a double quote is
// wrapped in double quotes, with inner double quotes doubled: a,b becomes "a,b". Any other item
// comes back unchanged.
QString QuotedListItem(QString item) {
    const bool needsQuotes = item.isEmpty() || std::any_of(item.cbegin(), item.cend(), [](QChar c) {
                                 return c.unicode() <= u' ' || c == u',' || c == u'"';
                             });
    if (!needsQuotes)
        return item;
    return u'"' + item.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// Splits at separator and at line breaks; a quoted run (double or single quotes) stays whole
// with its quotes; empty items are dropped.
QStringList SplitVariables(const QString& text, QChar separator) {
    // Traced with separator ',' on the text a,'b,c',,"d this gives three items: a, then 'b,c' with
    // its quotes, then "d; the doubled comma yields nothing.
    QStringList items;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            qsizetype end = text.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the text.
            if (end < 0)
                end = text.size() - 1;
            current += text.mid(i, end - i + 1);
            i = end;
        } else if (c == separator || c == u'\r' || c == u'\n') {
            if (!current.isEmpty())
                items.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        items.append(current);
    return items;
}

// Return is the main keyboard's key and Enter the keypad's; both count the same.
bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Paints labels and images as if enabled: the look a panel's labels keep while the panel
// (and so, in Qt, every child) is disabled.
class EnabledLookStyle : public QProxyStyle {
public:
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                const QStyleOption* option) const override {
        // Disabled-mode icons are returned unchanged, so images skip the greyed look.
        if (mode == QIcon::Disabled)
            return pixmap;
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    }
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool, const QString& text, QPalette::ColorRole role) const override {
        // Draws with the Active colour group and with enabled forced to true, whatever the caller
        // passed, so the text keeps its normal colour.
        QPalette active = palette;
        active.setCurrentColorGroup(QPalette::Active);
        QProxyStyle::drawItemText(painter, rect, flags, active, true, text, role);
    }
};

QStyle* EnabledLook() {
    // One style shared by every panel's labels. The QPointer turns null if the style is destroyed,
    // and it is then created again.
    static QPointer<QStyle> style;
    if (!style) {
        style = new EnabledLookStyle;
        style->setParent(qApp); // goes with the application, after every widget
    }
    return style;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    // A dialog remembers its place where the window that opened it does.
    if (const auto* owner = parent ? qobject_cast<const TForm*>(parent->window()) : nullptr)
        fSettingsFolder = owner->fSettingsFolder;
    // Applies the flags of the default design (sizeable, normal, both buttons); each design setter
    // applies them again.
    applyWindowFlags();
    // The window sees every key before the focused control, whichever it is.
    qApp->installEventFilter(this);
}

// Called from the constructor, this runs TForm's own setVariables, never a derived override; a
// blank text leaves the list unset.
TForm::TForm(QWidget* parent, const QString& pVariables) : TForm(parent) {
    setVariables(pVariables);
}

TForm::~TForm() {
    // Walks the list backwards so that the last registered window closes first. Entries whose
    // window is already gone read null through their QPointer and are skipped.
    for (auto it = fEmbeddedForms.crbegin(); it != fEmbeddedForms.crend(); ++it)
        if (it->second)
            it->second->close();
    // Ends a ShowModal that is still running. Its loop returns, finds self gone and returns
    // mrCancel without touching the window.
    if (fModalLoop)
        fModalLoop->quit();
}

void TForm::setBorderStyle(TBorderStyle style) {
    fBorderStyle = style;
    applyWindowFlags();
}

void TForm::setFormStyle(TFormStyle style) {
    fFormStyle = style;
    applyWindowFlags();
}

void TForm::setMaximizeButton(bool on) {
    fMaximizeButton = on;
    applyWindowFlags();
}

void TForm::setMinimizeButton(bool on) {
    fMinimizeButton = on;
    applyWindowFlags();
}

// Builds the flags from scratch each time. bsNone gives a frameless window, bsSingle and
// bsSizeable a normal window with title, close and the chosen minimise and maximise buttons, and
// dialogs and tool windows get title and close only.
void TForm::applyWindowFlags() {
    Qt::WindowFlags flags = Qt::Window;
    // With CustomizeWindowHint the window system shows only the hints listed, so buttons left out
    // stay off.
    const Qt::WindowFlags titleAndClose = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    switch (fBorderStyle) {
    case bsNone:
        flags |= Qt::FramelessWindowHint;
        break;
    case bsSingle:
    case bsSizeable:
        flags |= titleAndClose;
        if (fMinimizeButton)
            flags |= Qt::WindowMinimizeButtonHint;
        if (fMaximizeButton)
            flags |= Qt::WindowMaximizeButtonHint;
        break;
    case bsDialog:
        // Replaces Qt::Window instead of adding to it, because Dialog and Tool are window types of
        // their own.
        flags = Qt::Dialog | titleAndClose;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        flags = Qt::Tool | titleAndClose;
        break;
    }
    if (fFormStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a visible window, so a window that was showing is shown again.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

void TForm::setVisible(bool visible) {
    // A window placed inside another widget has no geometry of its own to keep.
    if (visible && !fLoaded && isWindow()) {
        // Set before Loaded so that SaveGeometry, which does nothing until fLoaded is true, can
        // already run from RestoreGeometry.
        fLoaded = true;
        Loaded();
        // Runs after Loaded: a restored position sets fPosition to poDesigned, and that skips the
        // centring.
        applyInitialPosition();
        // Comes last, so the size that gets fixed is the restored one.
        fixSizeUnlessSizeable();
    }
    QWidget::setVisible(visible);
}

void TForm::Loaded() {
    RestoreGeometry();
}

QSize TForm::ScreenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 800x600 when there is no primary screen, so file names and centring still have numbers to
    // work with.
    return screen ? screen->size() : QSize(800, 600);
}

// Screen and desktop positions centre on the screen; main and owner positions centre on the
// parent's top-level window, or on the screen without a parent. Other positions leave the window
// where it is. A 400x300 window on a 1920x1080 screen moves to (760, 390).
void TForm::applyInitialPosition() {
    QRect area(QPoint(0, 0), ScreenSize());
    switch (fPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        break;
    case poMainFormCenter:
    case poOwnerFormCenter:
        if (parentWidget())
            area = parentWidget()->window()->geometry();
        break;
    default:
        return;
    }
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TForm::fixSizeUnlessSizeable() {
    // Single, dialog and tool windows are fixed at their current size; bsSizeable, bsSizeToolWin
    // and bsNone stay resizable.
    if (fBorderStyle == bsSingle || fBorderStyle == bsDialog || fBorderStyle == bsToolWindow)
        setFixedSize(size());
}

QString TForm::geometryFileName() const {
    const QSize screen = ScreenSize();
    // One file per resolution, height first: a 1920x1080 screen gives
    // form_settings_1080_x_1920.ini in the settings folder.
    return AddBackslash(fSettingsFolder) +
           QStringLiteral("form_settings_%1_x_%2.ini").arg(screen.height()).arg(screen.width());
}

QString TForm::settingsFileName() const {
    return AddBackslash(fSettingsFolder) + QStringLiteral("form_settings.ini");
}

void TForm::RestoreGeometry() {
    if (fSettingsFolder.trimmed().isEmpty() || objectName().isEmpty())
        return;
    // Holding Control while a window opens starts it from its design.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)
        return;
    // Only normal (not stay-on-top) windows with border bsSizeable or bsToolWindow restore their
    // geometry, and only while SettingsLoad is on.
    if (fFormStyle != fsNormal || (fBorderStyle != bsSizeable && fBorderStyle != bsToolWindow) ||
        !fSettingsLoad)
        return;

    platform::TIniFile file(geometryFileName());
    const QString section = objectName();
    const QSize screen = ScreenSize();
    // The saved geometry applies only while the saved design height, width and position equal the
    // current ones. A missing key reads 0, so a window never saved counts as a changed design.
    const bool sameDesign = ReadInteger(file, section, kDesignHeight, 0) == height() &&
                            ReadInteger(file, section, kDesignWidth, 0) == width() &&
                            ReadInteger(file, section, kDesignPosition, 0) == int(fPosition);
    if (!sameDesign) {
        // A new or changed design: start from it, centred above the taskbar.
        move((screen.width() - width()) / 2,
             (screen.height() - (height() + kTaskbarAllowance)) / 2);
        try {
            // Records the design first and the current geometry after it, so the next opening
            // finds a matching design.
            WriteEntries(file, section,
                         {{kDesignHeight, QString::number(height())},
                          {kDesignWidth, QString::number(width())},
                          {kDesignPosition, QString::number(int(fPosition))}});
            SaveGeometry();
        } catch (const Error& error) {
            ShowError(QStringLiteral("No se ha podido guardar la posición de la ventana.\n") +
                      error.message());
        }
        return;
    }

    // Top and left default to the current position. The saved place is used only when both lie
    // strictly inside the screen, so a value of 0 or one off the screen leaves the window where it
    // is.
    const int top = ReadInteger(file, section, kTop, y());
    if (top > 0 && top < screen.height()) {
        const int left = ReadInteger(file, section, kLeft, x());
        if (left > 0 && left < screen.width()) {
            fPosition = poDesigned; // the saved place wins over any centring
            move(left, top);
        }
    }
    // Single and dialog windows keep their design size; the others take the saved width and
    // height.
    if (fBorderStyle != bsSingle && fBorderStyle != bsDialog)
        resize(ReadInteger(file, section, kWidth, width()),
               ReadInteger(file, section, kHeight, height()));
    // After the size: resizing a window ends its maximised state.
    if (fMaximizeButton && ReadInteger(file, section, kInitMax, 0) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Top and Left are the window's outer position, Height and Width its inside size: what move()
// and resize() take back, so a restore gives the same window whatever frame it gets.
void TForm::SaveGeometry() {
    // Nothing is saved before the first show, for stay-on-top windows or for borderless ones.
    // Unlike restoring, this also saves single and dialog windows.
    if (fSettingsFolder.trimmed().isEmpty() || objectName().isEmpty() || !fLoaded ||
        fFormStyle != fsNormal || fBorderStyle == bsNone)
        return;
    platform::TIniFile file(geometryFileName());
    // A failed write leaves here as tabulix::Error; both callers catch it and report it.
    WriteEntries(file, objectName(),
                 {{kTop, QString::number(y())},
                  {kLeft, QString::number(x())},
                  {kInitMax, isMaximized() ? QStringLiteral("1") : QStringLiteral("0")},
                  {kHeight, QString::number(height())},
                  {kWidth, QString::number(width())}});
}

void TForm::SaveGeometryReportingFailure() {
    try {
        SaveGeometry();
    } catch (const Error& error) {
        // The window must stay closable: a geometry that cannot be saved is only reported.
        ShowError(QStringLiteral("No se ha podido guardar la posición de la ventana.\n") +
                  error.message());
    }
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimised. Only shows
    // the program asks for run FormShow and end Loading.
    if (event->spontaneous())
        return;
    FormShow();
    fLoading = false;
}

void TForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // FormActivate runs on every activation; fFirstActivate is still true during the first
        // call only.
        FormActivate();
        fFirstActivate = false;
    }
}

void TForm::closeEvent(QCloseEvent* event) {
    // FormClose may change the action. Left at caHide, the close is accepted, which hides the
    // window.
    TCloseAction action = caHide;
    FormClose(action);
    // Saved also when the window stays open.
    SaveGeometryReportingFailure();
    switch (action) {
    case caNone:
        event->ignore();
        return;
    case caMinimize:
        event->ignore();
        showMinimized();
        return;
    case caFree:
        // The close is still accepted: the window hides now and is deleted once control returns to
        // the event loop.
        deleteLater();
        break;
    case caHide:
        break;
    }
    event->accept();
    // A modal window closed without a result reports mrCancel; the hide that follows ends the
    // loop.
    if (fModalLoop && fModalResult == mrNone)
        fModalResult = mrCancel;
}

void TForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A window minimised by the user is hidden spontaneously; it is still running modally.
    if (fModalLoop && !event->spontaneous())
        fModalLoop->quit();
}

int TForm::ShowModal() {
    fModalResult = mrNone;
    if (isVisible())
        hide(); // modality takes effect when the window is shown
    setWindowModality(Qt::ApplicationModal);
    show();
    QPointer<TForm> self(this);
    // When the window is still hidden after show(), no loop runs and the result comes back at
    // once.
    if (isVisible()) {
        QEventLoop loop;
        // The loop lives on this stack, and fModalLoop points to it only while exec runs.
        fModalLoop = &loop;
        // Returns when hideEvent, the close made by setModalResult or the destructor quits the
        // loop.
        loop.exec(QEventLoop::DialogExec);
        // The window was destroyed during the loop, so none of its members may be touched after
        // this point.
        if (!self)
            return mrCancel;
        fModalLoop = nullptr;
    }
    setWindowModality(Qt::NonModal);
    return fModalResult == mrNone ? mrCancel : fModalResult;
}

void TForm::setModalResult(TModalResult result) {
    fModalResult = result;
    // When FormClose refuses the close, close() returns false and the result goes back to mrNone,
    // so the loop keeps running.
    if (fModalLoop && result != mrNone && !close())
        fModalResult = mrNone;
}

// Keys -----------------------------------------------------------------------------------------

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    // Every key press in the application passes through here, for all windows. Only presses aimed
    // at this window's widgets go on, and only while KeyPreview is on.
    if (event->type() != QEvent::KeyPress || !fKeyPreview || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != this)
        return false;
    // A key the focused control left unused travels on to its parents: only its first
    // receiver is looked at.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus != receiver && receiver->isAncestorOf(focus))
        return false;
    // Returning true consumes the key, so the control never sees it.
    return handleKeyPress(receiver, static_cast<QKeyEvent*>(event));
}

bool TForm::handleKeyPress(QWidget* receiver, QKeyEvent* event) {
    // KeyDownExit lets exactly one key pass untouched and then clears itself.
    if (fKeyDownExit) {
        fKeyDownExit = false;
        return false;
    }
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // A control that keeps Escape, such as a grid or a list, gets it instead of the window
        // closing.
        if (ControlKeepsKey(receiver, key))
            return false;
        close();
        return true;
    }
    // Only Enter, Up and Down go further; every other key reaches the control.
    if (!IsEnterKey(key) && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    if (ControlKeepsKey(receiver, key))
        return false;
    // Enter on a focused button presses it, as everywhere else on the desktop.
    if (IsEnterKey(key) &&
        (qobject_cast<QPushButton*>(receiver) || qobject_cast<QToolButton*>(receiver))) {
        static_cast<QAbstractButton*>(receiver)->click();
        return true;
    }
    // Up, or any of these keys with Shift held, moves backwards through the window's focus chain;
    // Enter and Down move forwards.
    const bool previous = key == Qt::Key_Up || (event->modifiers() & Qt::ShiftModifier);
    focusNextPrevChild(!previous);
    return true;
}

// Grids and lists keep every key; drop-down boxes and spin boxes keep Up and Down; multi-line
// text keeps Enter, Up and Down. The control may be an inner part of these (a combo box's
// line edit, a grid's cell editor).
bool TForm::ControlKeepsKey(QWidget* control, int key) const {
    const bool upOrDown = key == Qt::Key_Up || key == Qt::Key_Down;
    // Climbs from the control through its parents, so a cell editor or a combo box's line edit is
    // judged by the control that contains it.
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(w))
            return true;
        if (upOrDown && (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)))
            return true;
        if ((upOrDown || IsEnterKey(key)) &&
            (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)))
            return true;
        // Stops at this window, so parents outside it are never checked.
        if (w == this)
            break;
    }
    return false;
}

// Variables, local variables, settings ----------------------------------------------------------

QString TForm::Variables() const {
    // A list that was never set reads empty, and so does a list that was set but has no items.
    if (!fVariables)
        return QString();
    QStringList quoted;
    for (const QString& item : *fVariables)
        quoted.append(QuotedListItem(item));
    return quoted.join(u',');
}

void TForm::setVariables(const QString& pVariables) {
    // A blank text returns before touching fVariables, so an earlier list stays as it was.
    if (pVariables.trimmed().isEmpty())
        return;
    QChar separator = u',';
    QString text = pVariables;
    // "separador=X" names the separator X for the rest of the text.
    if (text.size() >= 11 &&
        text.left(9).compare(QStringLiteral("separador"), Qt::CaseInsensitive) == 0 &&
        text.left(11).contains(u'=')) {
        // The eleventh character is the separator: "separador=;a;b" gives separator ';' and the
        // items a and b. Only the first nine letters are compared, and '=' may stand anywhere in
        // the first eleven characters.
        separator = text[10];
        text = text.mid(11);
    }
    fVariables = SplitVariables(text, separator);
}

void TForm::SetLocalVar(const QString& pVarName, const QVariant& pValue) {
    // An existing name, matched without letter case, takes the new spelling and value, so the list
    // never holds two spellings of one name.
    for (tLocalVar& entry : fLocalVars)
        if (entry.Codigo.compare(pVarName, Qt::CaseInsensitive) == 0) {
            entry.Codigo = pVarName;
            entry.Value = pValue;
            return;
        }
    fLocalVars.append({pVarName, pValue});
}

QVariant TForm::GetLocalVar(const QString& pVarName) const {
    for (const tLocalVar& entry : fLocalVars)
        if (entry.Codigo.compare(pVarName, Qt::CaseInsensitive) == 0)
            return entry.Value;
    return QVariant();
}

QString TForm::GetLocalVarAsString(const QString& pVarName) const {
    // An unset name gives a null QVariant, which converts to an empty string.
    return GetLocalVar(pVarName).toString();
}

QString TForm::GetSettingsValue(const QString& pVarName, const QString& pValDefault) const {
    // Without a settings folder the default comes back and the file is never opened.
    if (fSettingsFolder.trimmed().isEmpty())
        return pValDefault;
    return platform::TIniFile(settingsFileName()).ReadString(objectName(), pVarName, pValDefault);
}

QString TForm::SetSettingsValue(const QString& pVarName, const QString& pValue) {
    // Without a settings folder the write is skipped and nothing is reported.
    if (!fSettingsFolder.trimmed().isEmpty())
        platform::TIniFile(settingsFileName()).WriteString(objectName(), pVarName, pValue);
    return QString();
}

void TForm::EmbeddedRegister(TForm* pForm) {
    // The name is taken at registration, so Embedded keeps finding the window by that name after a
    // later rename. Null is ignored.
    if (pForm)
        fEmbeddedForms.append({pForm->objectName(), pForm});
}

TForm* TForm::Embedded(const QString& pName) const {
    // Windows already deleted read null through their QPointer, so a stale entry never matches.
    for (const auto& [name, form] : fEmbeddedForms)
        if (form && name.compare(pName, Qt::CaseInsensitive) == 0)
            return form;
    return nullptr;
}

void TForm::ekBringToFront() {
    // Turning stay-on-top on hides a visible window, so it is shown again, and the flag stays set
    // afterwards. Windows already on top and widgets placed inside another only raise and
    // activate.
    if (isWindow() && !(windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (wasVisible)
            show();
    }
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(QWidget* parent)
    : QFrame(parent), fSlide(new QPropertyAnimation(this, "pos", this)) {
    fSlide->setDuration(kSlideMilliseconds);
    // When a slide ends, a slide-out hides the panel, and every slide moves the panel back to its
    // resting place, so a hidden panel keeps its position in the layout.
    connect(fSlide, &QPropertyAnimation::finished, this, [this] {
        if (fHideAfterSlide)
            hide();
        fHideAfterSlide = false;
        move(fRestingPos);
    });
}

// Qt disables every child of a disabled widget, labels included. The focusable controls
// follow the panel as they should; the labels and images are painted as if enabled.
void TPanel::changeEvent(QEvent* event) {
    // A panel that turns disabled gives its labels the enabled look; a panel that turns enabled
    // takes it away.
    if (event->type() == QEvent::EnabledChange)
        keepLabelsLooking(!isEnabled());
    QFrame::changeEvent(event);
}

void TPanel::keepLabelsLooking(bool enabledLook) {
    for (QLabel* label : findChildren<QLabel*>()) {
        // Labels disabled on their own (WA_ForceDisabled) keep the disabled look. Only labels that
        // carry the shared style are handed back to the application style.
        if (enabledLook && !label->testAttribute(Qt::WA_ForceDisabled))
            label->setStyle(EnabledLook());
        else if (!enabledLook && label->style() == EnabledLook())
            label->setStyle(nullptr);
    }
}

void TPanel::setVisibleWithEfect(bool pVisible) {
    // Hiding slides the panel out to the right by its own width.
    if (pVisible)
        slideIn();
    else
        slideOut(QPoint(width(), 0));
}

void TPanel::setVisibleWithEfectVer(bool pVisible) {
    if (pVisible)
        slideIn();
    else
        slideOut(QPoint(0, height()));
}

void TPanel::stopSlide() {
    // Ends a running slide at once, as if it had finished: a slide-out hides the panel, and every
    // slide returns it to its resting place, so a new slide starts from the real position.
    if (fSlide->state() == QAbstractAnimation::Stopped)
        return;
    fSlide->stop();
    if (fHideAfterSlide)
        hide();
    fHideAfterSlide = false;
    move(fRestingPos);
}

void TPanel::slideIn() {
    stopSlide();
    // Already visible, which includes a slide-in stopped just now: there is nothing to do. A
    // slide-out stopped just now has hidden the panel, so that one goes on.
    if (!isHidden())
        return;
    fRestingPos = pos();
    // The slide ends at the current position and starts one width to the right: a panel 250 wide
    // at (10, 40) starts at (260, 40).
    const QPoint start = fRestingPos + QPoint(width(), 0);
    move(start);
    show();
    fSlide->setStartValue(start);
    fSlide->setEndValue(fRestingPos);
    fSlide->start();
}

void TPanel::slideOut(QPoint offset) {
    stopSlide();
    if (isHidden())
        return;
    fRestingPos = pos();
    fHideAfterSlide = true;
    fSlide->setStartValue(fRestingPos);
    fSlide->setEndValue(fRestingPos + offset);
    fSlide->start();
}

} // namespace tabulix
