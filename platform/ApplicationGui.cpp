/*
 * Keeps an exception thrown while an event is handled from ending the program: TApplication's
 * notify catches it, and ShowException shows a message chosen by the exception's type.
 */
#include "platform/ApplicationGui.h"

#include "environment/ekEntornoFunc.h"
#include "platform/AccessibilityGui.h"
#include "platform/Error.h"

#include <new>

namespace tabulix::platform {

void ShowException(std::exception_ptr error) {
    try {
        // Rethrown so that the catch clauses below can sort it by type. Error comes before
        // std::exception, which it derives from, so an Error shows its own Spanish text.
        std::rethrow_exception(error);
    } catch (const Error& e) {
        ShowError(e.message());
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("No hay memoria suficiente para terminar la operación."));
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Se ha producido un error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Se ha producido un error inesperado."));
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallWindowAccessibility();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
    }
    return false;
}

} // namespace tabulix::platform
