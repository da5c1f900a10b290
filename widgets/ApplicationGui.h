#pragma once

#include <QApplication>
#include <exception>

namespace tabulix::widgets {

// Shows an exception that reached the end of an event handler: one error box with
// its message. The window that ran the handler stays usable.
void ShowException(std::exception_ptr error);

// A signal handler whose exceptions end at ShowException: Qt's signal code must not
// be crossed by an exception. The signal's arguments are dropped.
template <class Handler> auto Guarded(Handler handler) {
    return [handler](auto&&...) {
        try {
            handler();
        } catch (...) {
            ShowException(std::current_exception());
        }
    };
}

// The application object of the windowed program. An exception that leaves an
// event handler is shown by ShowException instead of ending the program.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tabulix::widgets
