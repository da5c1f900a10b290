#pragma once

#include "update/Updater.h"

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

namespace tabulix {

// The stay-on-top window with the gauge of a setup download. At most one exists; the
// class-level operations create, move and close it. It cannot be closed by the user
// while the download runs, and frees itself once closed.
class TUpdaterProgress : public QWidget {
    Q_OBJECT

public:
    static void ShowFrom(qint64 maximum);
    static void Process(qint64 value);
    static void CloseForm();
    // The open window, or nullptr.
    static TUpdaterProgress* Current();
    // The class-level operations as the update component calls them.
    static TransferProgress& Presenter();

    QProgressBar* Gauge() const { return Gauge1; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TUpdaterProgress();
    void SetMaximum(qint64 maximum);
    void SetValue(qint64 value);

    QFrame* PageControl1;
    QLabel* Label1;
    QProgressBar* Gauge1;
    bool fCanClose = false;
    int fShift = 0; // sizes beyond the gauge's int range are scaled down by 2^fShift
};

} // namespace tabulix
