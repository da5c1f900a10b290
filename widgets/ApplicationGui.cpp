/*
 * Sends exceptions that escape event handling to one error box. TApplication::notify catches
 * anything thrown under QApplication::notify and hands it to ShowException, which picks the
 * message text by the exception's type.
 */
#include "widgets/ApplicationGui.h"

#include "platform/Error.h"
#include "platform/MessageBoxes.h"
#include "widgets/AccessibilityGui.h"

#include <new>

namespace tabulix::widgets {

namespace {

// The error box of the program's message presenter, as every other error is shown.
void ShowErrorBox(const QString& text) {
    platform::CurrentMessagePresenter().showError(QStringLiteral("Error"), text);
}

} // namespace

void ShowException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        ShowErrorBox(e.message());
    } catch (const std::bad_alloc&) {
        ShowErrorBox(QStringLiteral("No hay memoria suficiente para terminar la operación."));
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("Se ha producido un error: ") +
                     QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Se ha producido un error inesperado."));
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Run here so that the accessibility factory is installed only once the application object
    // exists.
    InstallWindowAccessibility();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
    }
    // Reached only after an exception, and reports the event as not handled.
    return false;
}

} // namespace tabulix::widgets
