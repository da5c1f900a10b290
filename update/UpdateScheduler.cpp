#include "update/UpdateScheduler.h"

#include "environment/ekEntornoClass.h"
#include "environment/ekEntornoFunc.h"
#include "platform/BusyGuard.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"
#include "update/Updater.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tabulix {
UpdateScheduler::UpdateScheduler(TekUpdate& update, const tSoftware& software,
                                 const platform::TIniFile& config, Timing timing, QObject* parent)
    : QObject(parent), fUpdate(update), fSoftware(software), fConfig(config), fTiming(timing),
      fIntervalMs(timing.firstCheckMs) {
    ftiUpdate.setInterval(fIntervalMs);
    connect(&ftiUpdate, &QTimer::timeout, this, &UpdateScheduler::tiUpdateTimer);
}

void UpdateScheduler::Start() {
    // A copy the system's packages installed is updated by them: no checks of our own.
    if (!fSoftware.PackageManaged)
        ftiUpdate.start();
}

void UpdateScheduler::Stop() {
    fStopped = true;
    ftiUpdate.stop();
    fUpdate.Abort();
}

bool UpdateScheduler::CheckForUpdates() {
    const QString parameter = fUpdate.Parameter();
    bool found = fUpdate.CheckUpdate() == tuUpdate;
    if (!found && !parameter.isEmpty()) {
        // A variant without a newer version falls back on the plain version file.
        fUpdate.SetParameter(QString());
        try {
            found = fUpdate.CheckUpdate() == tuUpdate;
        } catch (...) {
            fUpdate.SetParameter(parameter);
            throw;
        }
        fUpdate.SetParameter(parameter);
    }
    fExistUpdate = found;
    return found;
}

void UpdateScheduler::DownloadUpdate() {
    const bool wasActive = ftiUpdate.isActive();
    ftiUpdate.stop();
    const bool saved = fUpdate.DownSetup();
    if (fStopped)
        return;
    if (saved) {
        fRunSetup = true;
        // Once this call has returned: the window may free the scheduler as it closes.
        QMetaObject::invokeMethod(this, &UpdateScheduler::closeRequested, Qt::QueuedConnection);
        return;
    }
    if (wasActive)
        ftiUpdate.start();
    ShowError(QStringLiteral("No se ha podido descargar la actualización.\r") +
              fUpdate.LastFailure());
}

void UpdateScheduler::acUpdateExecute() {
    // Checks and downloads let events run; the menu meanwhile does nothing.
    if (fBusy || fStopped || HeldBack())
        return;
    if (fSoftware.PackageManaged) {
        platform::CurrentMessagePresenter().showPlain(
            fSoftware.Title +
            QStringLiteral(" se instaló con los paquetes del sistema: sus actualizaciones llegan "
                           "con ellos (por ejemplo, con «apt upgrade» o el gestor de "
                           "actualizaciones del escritorio)."));
        return;
    }
    const platform::BusyGuard busy(fBusy);
    try {
        if (!fExistUpdate)
            CheckForUpdates();
    } catch (const Error& error) {
        ShowError(error.message());
        return;
    }
    if (fStopped)
        return;
    if (!fExistUpdate) {
        if (AskYesNo(QStringLiteral("No existen nuevas actualizaciones.\r"
                                    "¿Desea actualizar a la última versión de todos modos?")))
            DownloadUpdate();
        return;
    }
    if (AskYesNo(QStringLiteral("Existe una nueva versión de ") + fSoftware.Title +
                 QStringLiteral(".\r¿Desea actualizar el Software ahora?")))
        DownloadUpdate();
}

int UpdateScheduler::CheckInterval() const {
    const QString text = fConfig.ReadString(QStringLiteral("Config"),
                                            QStringLiteral("UpdateCheckInterval"), QString());
    if (!IsNumericText(text))
        return fTiming.defaultIntervalMs;
    const int interval = VariantToInt(text); // throws for 1.5, 1,000 and the like
    if (interval < 0)
        return fTiming.defaultIntervalMs;
    return interval == 0 ? 0 : std::max(interval, fTiming.minimumIntervalMs);
}

void UpdateScheduler::tiUpdateTimer() {
    // A tick during the menu's check waits for the next one.
    if (fBusy)
        return;
    ftiUpdate.stop();
    if (fStopped)
        return;
    if (HeldBack()) {
        ftiUpdate.start(fTiming.holdBackRetryMs);
        return;
    }
    // An error (a version that is no four numbers, an interval that is no whole
    // number) is shown and leaves the timer off until the program ends.
    try {
        bool found = false;
        {
            const platform::BusyGuard busy(fBusy);
            found = CheckForUpdates();
        }
        if (fStopped)
            return;
        // Held back while the check ran: the question waits for the hold to end.
        if (found && HeldBack()) {
            ftiUpdate.start(fTiming.holdBackRetryMs);
            return;
        }
        if (fFirstCheckUpdate) {
            if (found)
                acUpdateExecute();
            fIntervalMs = CheckInterval();
            fFirstCheckUpdate = false;
        } else if (found) {
            acUpdateExecute();
        }
    } catch (const Error& error) {
        ShowError(error.message());
        return;
    }
    ftiUpdate.setInterval(fIntervalMs);
    if (fStopped)
        return;
    // An interval of 0 switches the automatic checks off rather than asking the
    // repository without pause.
    if (!fExistUpdate && !fRunSetup && fIntervalMs > 0)
        ftiUpdate.start();
}

QString UpdateScheduler::RunnerProgram() const {
    return fSoftware.Directory + QStringLiteral("Runner_temp.exe");
}

QStringList UpdateScheduler::RunnerArguments() const {
    QStringList arguments{QStringLiteral("/SILENT-SETUP")};
    const QString installPath =
        fConfig.ReadString(QStringLiteral("Desarrollo"), QStringLiteral("InstallPath"), QString());
    if (!installPath.trimmed().isEmpty())
        arguments.append(QStringLiteral("-InstallPath=") + installPath);
    arguments.append(QStringLiteral("Exe=") + QFileInfo(fSoftware.DirExe).fileName());
    arguments.append(QStringLiteral("ExeSetup=") + fUpdate.SetupBaseFileName());
    return arguments;
}

void UpdateScheduler::LaunchRunner() {
    const QString runner = fSoftware.Directory + QStringLiteral("Runner.exe");
    const QString runnerCopy = RunnerProgram();
    if (QFileInfo::exists(runner)) {
        // Failures are ignored: an earlier copy may still serve.
        QFile::remove(runnerCopy);
        QFile::copy(runner, runnerCopy);
    }
    RunProgram(runnerCopy, RunnerArguments(), false);
}

} // namespace tabulix
