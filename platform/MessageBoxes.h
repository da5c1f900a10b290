#pragma once

#include <QString>

namespace tabulix::platform {

// Shows the program's message boxes. The GUI installs a Qt presenter at start-up;
// without one (the command-line converter) texts go to stderr and every question
// is answered No, so nothing ever waits for a user who is not there.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // A question box with the question icon and the buttons Sí and No.
    virtual bool askYesNo(const QString& caption, const QString& text) = 0;
    // An error box with the error icon and one Aceptar button.
    virtual void showError(const QString& caption, const QString& text) = 0;
    // A plain box with one Aceptar button.
    virtual void showPlain(const QString& text) = 0;
};

// The presenter is not owned; passing nullptr restores the stderr presenter.
void SetMessagePresenter(MessagePresenter* presenter);
MessagePresenter& CurrentMessagePresenter();

} // namespace tabulix::platform
