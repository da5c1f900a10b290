#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <utility>

class QEventLoop;
class QKeyEvent;
class QPropertyAnimation;

namespace tabulix {

// A named value a window keeps for its users.
struct tLocalVar {
    QString Codigo;
    QVariant Value;
};

// The program's windows derive from TForm. It gives them:
// - their position, size and maximised state remembered per user and per screen resolution
//   (file "form_settings_<height>_x_<width>.ini" in SettingsFolder(), section objectName());
// - Enter, Up and Down moving the focus between fields, and Escape closing the window;
// - a small per-window settings store ("form_settings.ini"), local variables and a parameter
//   list (Variables).
//
// Lifecycle: a derived window sets its design (objectName, size, border style, form style,
// position) in its constructor. Loaded() runs by itself when the window is first made
// visible, before it appears on the screen, so it always sees the finished design: it opens
// the settings store and applies the saved geometry. Closing runs FormClose(), which may keep
// the window open, and then saves the geometry, also when the close was refused.
class TForm : public QWidget {
    Q_OBJECT

public:
    // Ordinals are stored in the geometry files ("Design_Position"): keep them.
    enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
    enum TFormStyle { fsNormal, fsStayOnTop };
    enum TPosition {
        poDesigned = 0,
        poDefault = 1,
        poDefaultPosOnly = 2,
        poDefaultSizeOnly = 3,
        poScreenCenter = 4,
        poDesktopCenter = 5,
        poMainFormCenter = 6,
        poOwnerFormCenter = 7,
    };
    enum TModalResult { mrNone, mrOk, mrCancel };
    // What FormClose decides: caNone keeps the window open, caHide hides it, caFree hides and
    // deletes it later, caMinimize minimises it.
    enum TCloseAction { caNone, caHide, caFree, caMinimize };

    explicit TForm(QWidget* parent = nullptr);
    TForm(QWidget* parent, const QString& pVariables);
    // Closes the registered embedded windows, the last registered first.
    ~TForm() override;

    // Design. Each setter applies the matching window flags; call them before the first show.
    void setBorderStyle(TBorderStyle style);
    void setFormStyle(TFormStyle style);
    TPosition position() const { return fPosition; }
    void setPosition(TPosition position) { fPosition = position; }
    void setMaximizeButton(bool on);
    void setMinimizeButton(bool on);
    // The window sees every key before the focused control (on by default).
    void setKeyPreview(bool on) { fKeyPreview = on; }

    // The per-user folder where the window keeps its geometry and settings store; empty: it
    // keeps nothing. A window opened by another of the program's windows starts with that
    // window's folder.
    const QString& SettingsFolder() const { return fSettingsFolder; }
    void setSettingsFolder(const QString& folder) { fSettingsFolder = folder; }

    // From here to EnableDraw: kept for the environment unit's interface; the program does
    // not call them.
    // Whether saved geometry is applied when the window is loaded.
    bool SettingsLoad() const { return fSettingsLoad; }
    void setSettingsLoad(bool on) { fSettingsLoad = on; }
    // True until the window has been shown once.
    bool Loading() const { return fLoading; }
    // True until the window has been activated once.
    bool isFirstActivate() const { return fFirstActivate; }
    void setFirstActivate(bool on) { fFirstActivate = on; }
    // When true, the next key press is left alone by the key rules.
    bool KeyDownExit() const { return fKeyDownExit; }
    void setKeyDownExit(bool on) { fKeyDownExit = on; }
    int ID_Process() const { return fID_Process; }
    void setID_Process(int id) { fID_Process = id; }
    const QString& FormVersion() const { return fFormVersion; }
    void setFormVersion(const QString& version) { fFormVersion = version; }

    // The parameter list, read as one comma-separated text (items quoted as needed); empty
    // when it was never set. Writing splits at "," (or at the character given by a leading
    // "separador=X") and at line breaks, keeps quoted runs whole with their quotes and drops
    // empty items; a blank text changes nothing.
    QString Variables() const;
    virtual void setVariables(const QString& pVariables);
    QStringList VariablesList() const { return fVariables.value_or(QStringList()); }

    // Names are compared without letter case; the last spelling used is kept.
    void SetLocalVar(const QString& pVarName, const QVariant& pValue);
    // QVariant() when the name was never set.
    QVariant GetLocalVar(const QString& pVarName) const;
    QString GetLocalVarAsString(const QString& pVarName) const;
    const QList<tLocalVar>& LocalVars() const { return fLocalVars; }

    // Key pVarName of this window's section (objectName()) of "form_settings.ini" in the
    // per-user folder; pValDefault when absent or when there is no per-user folder.
    QString GetSettingsValue(const QString& pVarName, const QString& pValDefault) const;
    // Writes pValue there; the result is always empty. Throws tabulix::Error when the write
    // is refused.
    QString SetSettingsValue(const QString& pVarName, const QString& pValue);

    // Embedded windows are not owned; they are closed, the last registered first, when this
    // window is destroyed.
    void EmbeddedRegister(TForm* pForm);
    // The registered window named pName (compared without letter case), or nullptr.
    TForm* Embedded(const QString& pName) const;

    // Puts the window above all others, and keeps it there, without moving or sizing it.
    void ekBringToFront();
    void DisableDraw() { setUpdatesEnabled(false); }
    void EnableDraw() { setUpdatesEnabled(true); }

    // Shows the window application-modal and returns once setModalResult() has been given a
    // result other than mrNone or the window has been closed (mrCancel when closed without
    // a result).
    int ShowModal();
    TModalResult ModalResult() const { return fModalResult; }
    // During ShowModal, a result other than mrNone closes the window (unless FormClose keeps
    // it open, which resets the result).
    void setModalResult(TModalResult result);

    void setVisible(bool visible) override;

protected:
    // The hooks a derived window overrides instead of the Qt events.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    // Decides what a close does; action starts as caHide.
    virtual void FormClose(TCloseAction& action) { Q_UNUSED(action); }

    // Opens the settings store and applies the saved geometry; runs once, on the first show.
    virtual void Loaded();
    // The screen the geometry belongs to: the primary screen's size in pixels.
    virtual QSize ScreenSize() const;

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyWindowFlags();
    void applyInitialPosition();
    void fixSizeUnlessSizeable();
    void RestoreGeometry();
    void SaveGeometry();
    void SaveGeometryReportingFailure();
    QString geometryFileName() const;
    QString settingsFileName() const;
    bool handleKeyPress(QWidget* receiver, QKeyEvent* key);
    bool ControlKeepsKey(QWidget* control, int key) const;

    TBorderStyle fBorderStyle = bsSizeable;
    TFormStyle fFormStyle = fsNormal;
    TPosition fPosition = poDesigned;
    bool fMaximizeButton = true;
    bool fMinimizeButton = true;

    bool fKeyDownExit = false;
    bool fKeyPreview = true;
    bool fLoading = true;
    bool fLoaded = false;
    bool fFirstActivate = true;
    bool fSettingsLoad = true;
    int fID_Process = 0;
    QString fFormVersion;
    QString fSettingsFolder;
    std::optional<QStringList> fVariables;
    QList<tLocalVar> fLocalVars;
    QList<std::pair<QString, QPointer<TForm>>> fEmbeddedForms;

    TModalResult fModalResult = mrNone;
    QEventLoop* fModalLoop = nullptr;
};

// A panel whose focusable controls follow its enabled state while its labels and images
// keep their look, and which can slide in and out.
class TPanel : public QFrame {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent = nullptr);

    // Kept for the environment unit's interface; the program does not call them.
    bool VisibleWithEfect() const { return !isHidden(); }
    // Showing slides the panel in from the right over 200 ms; hiding slides it out to the
    // right, then hides it.
    void setVisibleWithEfect(bool pVisible);
    bool VisibleWithEfectVer() const { return !isHidden(); }
    // Showing as setVisibleWithEfect; hiding slides the panel down out of sight, then hides it.
    void setVisibleWithEfectVer(bool pVisible);

    static constexpr int kSlideMilliseconds = 200;

protected:
    void changeEvent(QEvent* event) override;

private:
    void slideIn();
    void slideOut(QPoint offset);
    void stopSlide();
    void keepLabelsLooking(bool enabledLook);

    QPropertyAnimation* fSlide;
    QPoint fRestingPos;
    bool fHideAfterSlide = false;
};

} // namespace tabulix
