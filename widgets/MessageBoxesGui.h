#pragma once

#include "platform/MessageBoxes.h"

#include <QMessageBox>
#include <QQueue>

namespace tabulix::widgets {

// The presenter of the windowed program: real Qt message boxes, owned by the
// active window. Tests queue answers with setNextAnswer(); a queued answer is used
// instead of showing the box, and the box's caption and text are recorded, so no
// test ever blocks on a modal box.
class QtMessagePresenter final : public platform::MessagePresenter {
public:
    bool askYesNo(const QString& caption, const QString& text) override;
    void showError(const QString& caption, const QString& text) override;
    void showPlain(const QString& text) override;

    static void setNextAnswer(QMessageBox::StandardButton answer);
    static void clearAnswers();
    // Caption and text of every box shown or answered, in order: "caption|text".
    static QStringList& shownBoxes();

private:
    QMessageBox::StandardButton exec(QMessageBox::Icon icon, const QString& caption,
                                     const QString& text, QMessageBox::StandardButtons buttons);
};

} // namespace tabulix::widgets
