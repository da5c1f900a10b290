#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tabulix {

namespace threads {
class BackgroundJob;
}

// A small borderless window that floats above every other window and tells the user what a
// long operation is doing, with room for a gauge under the text. The rest of the program uses
// it through the free functions below; the window deletes itself when closed.
class TekEntornoDlgProcess_ : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 465;
    static constexpr int kHeight = 61;
    static constexpr int kGaugeHeight = 12;

    explicit TekEntornoDlgProcess_(QWidget* parent = nullptr);
    // Clears ekEntornoDlgProcess_ when this is the shared window.
    ~TekEntornoDlgProcess_() override;

    // Shows or hides the gauge, growing or shrinking the window by its height.
    void SetGaugeVisible(bool pVisible);
    // share: 0 to 1.
    void SetProgress(double share);
    // Shows the "Cancelar" button (Escape presses it too); pressing it emits cancelRequested.
    void SetCancellable(bool pCancellable);
    // While a job runs the window is application-modal and the window system cannot close it.
    void SetRunningJob(bool running);
    void ekBringToFront();
    // Shows pText in the shared window, creating it when there is none.
    static void ShowText(const QString& pText);

    QLabel* Image1;
    QLabel* lTexto;
    QProgressBar* Gauge1;
    QPushButton* btnCancelar;

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutControls();

    int fOriginalHeight;
    bool fRunningJob = false;
};

// The shared window, or nullptr; cleared when that window closes.
extern TekEntornoDlgProcess_* ekEntornoDlgProcess_;

// NewWindow: a new window, neither remembered nor shown (the caller shows it; it deletes
// itself when closed). Otherwise the shared window, created, shown centred on the screen and
// put on top when there is none. Sets the text; when Parent is given the window is placed
// inside it, centred (and 20 pixels narrower than a narrower Parent). Paints once so the text
// is seen at once, and returns the window.
TekEntornoDlgProcess_* ShowProcessWindow(const QString& Text, bool NewWindow = false,
                                         QWidget* Parent = nullptr);
// The shared window shows Text.
void ShowProcessText(const QString& Text);
// Hides the shared window's gauge; nothing when there is no shared window.
void HideProcessGauge();
// Sets the shared window's gauge to share (0 to 1), showing it; nothing when there is no
// shared window.
void SetProcessProgress(double share);
// Closes the shared window, if any.
void CloseProcessWindow();

// Runs job (started here, or already running: then waited for) while the shared progress
// window shows text and a gauge fed by job.progressChanged; returns when the job has finished,
// this thread serving its events meanwhile (a local QEventLoop; never processEvents() in a
// loop). While it runs, the rest of the program takes no input (the progress window is
// application-modal). When cancellable, the window shows a "Cancelar" button (and Escape
// cancels) that calls job.cancel(). Closes the window at the end unless keepWindow (kept only
// after a success). Returns false when the job was cancelled; rethrows the job's error. When
// the loop ends before the job (the application ends its loops), the job is cancelled and
// waited for first.
bool RunWithProgress(threads::BackgroundJob& job, const QString& text, bool cancellable,
                     bool keepWindow = false);

// Counts a job among the running ones (IsJobRunning, CancelRunningJobs) for as long as
// this lives: RunWithProgress's jobs, and work that runs while the window stays in use.
class RunningJobEntry {
public:
    explicit RunningJobEntry(threads::BackgroundJob& job);
    ~RunningJobEntry();
    RunningJobEntry(const RunningJobEntry&) = delete;
    RunningJobEntry& operator=(const RunningJobEntry&) = delete;

private:
    threads::BackgroundJob& fJob;
};

// True while a RunWithProgress (or another RunningJobEntry) is under way: other work
// (an update check, a question) waits until it returns.
bool IsJobRunning();
// Cancels every running job and waits until each has stopped; their RunWithProgress
// then return false. For a program that must close meanwhile.
void CancelRunningJobs();

} // namespace tabulix
