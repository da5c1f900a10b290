#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace tabulix {

class TekUpdate;
struct tSoftware;
namespace platform {
class TIniFile;
}

// The main window's update behaviour, without the window: the timer tiUpdate that
// checks the repository in the background, the on-demand check of the menu
// (acUpdateExecute), the questions to the user (AskYesNo), the download of the
// setup, and the hand-off to the runner once the window closes.
//
// The window creates it, calls Start() as the last step of showing itself, forwards
// its menu command to acUpdateExecute(), closes itself when closeRequested() is
// emitted, and while closing calls Stop() and then, after saving its settings,
// LaunchRunner() when RunSetup() is true.
//
// A check or a download lets the window's events run meanwhile (the window stays
// usable); a menu command during one is ignored, and Stop() ends it. A failed
// download is shown with its reason.
class UpdateScheduler : public QObject {
    Q_OBJECT

public:
    struct Timing {
        int firstCheckMs = 3000;
        // When Config.ini's "Config"/"UpdateCheckInterval" is missing, not numeric or
        // negative.
        int defaultIntervalMs = 300000;
        // A smaller configured interval (other than 0, which switches the checks off)
        // counts as this one, so the repository is never asked without pause.
        int minimumIntervalMs = 60000;
        // How soon a tick skipped while held back looks again.
        int holdBackRetryMs = 500;
    };

    // software: the program's folder, executable and title (Software at run time);
    // config: Config.ini. None is owned; all must outlive the scheduler.
    UpdateScheduler(TekUpdate& update, const tSoftware& software, const platform::TIniFile& config,
                    Timing timing, QObject* parent = nullptr);
    UpdateScheduler(TekUpdate& update, const tSoftware& software, const platform::TIniFile& config,
                    QObject* parent = nullptr)
        : UpdateScheduler(update, software, config, Timing(), parent) {}

    // Arms the timer: the first check comes Timing::firstCheckMs later.
    void Start();
    // The menu command "Comprobar actualización"; does nothing while held back.
    void acUpdateExecute();

    // While heldBack returns true, a tick starts no check and asks no question: it
    // looks again Timing::holdBackRetryMs later, so the check comes once the hold is
    // over. An empty function holds nothing back.
    void SetHoldBack(std::function<bool()> heldBack) { fHeldBack = std::move(heldBack); }

    // Ends the checks for good: the timer stops, and a running check or download is
    // cut short (a download cut short saves nothing). No question follows.
    void Stop();

    bool RunSetup() const { return fRunSetup; }
    bool ExistUpdate() const { return fExistUpdate; }
    // True while a check or a download runs.
    bool Busy() const { return fBusy; }
    const QTimer& tiUpdate() const { return ftiUpdate; }

    // The runner, the program's folder + "Runner_temp.exe", and its words, each passed
    // as it is: "/SILENT-SETUP", "-InstallPath=" + the folder when Config.ini's
    // "Desarrollo"/"InstallPath" is not blank, "Exe=" + the executable's file name and
    // "ExeSetup=" + the setup's saved name.
    QString RunnerProgram() const;
    QStringList RunnerArguments() const;
    // Copies "Runner.exe" to "Runner_temp.exe" beside the program (so the setup may
    // replace the runner) and starts it without waiting. A failure to start is shown.
    void LaunchRunner();

signals:
    // A setup has been downloaded: the window should close now. Queued, so it arrives
    // after the command or the tick that downloaded has returned.
    void closeRequested();

private:
    void tiUpdateTimer();
    bool CheckForUpdates();
    void DownloadUpdate();
    int CheckInterval() const;
    bool HeldBack() const { return fHeldBack && fHeldBack(); }

    TekUpdate& fUpdate;
    const tSoftware& fSoftware;
    const platform::TIniFile& fConfig;
    Timing fTiming;
    QTimer ftiUpdate;
    int fIntervalMs; // between checks: Timing::firstCheckMs until the first one
    std::function<bool()> fHeldBack;
    bool fFirstCheckUpdate = true;
    bool fExistUpdate = false;
    bool fRunSetup = false;
    bool fBusy = false;
    bool fStopped = false;
};

} // namespace tabulix
