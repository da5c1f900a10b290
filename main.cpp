#include "conversion/fMain.h"
#include "environment/ekEntornoFunc.h"
#include "environment/ekEntornoVar.h"
#include "platform/Error.h"
#include "platform/MessageBoxesGui.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace tabulix;

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    // Qt's own texts (standard buttons, dialogs) in Spanish, and Spanish number formats.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_es"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));

    platform::QtMessagePresenter presenter;
    platform::SetMessagePresenter(&presenter);
    struct PresenterReset {
        ~PresenterReset() { platform::SetMessagePresenter(nullptr); }
    } presenterReset;

    Software.Title = QStringLiteral("Tabulix");
    try {
        InitEntorno();
    } catch (const Error& error) {
        ShowError(error.message());
        return 1;
    } catch (const std::exception& error) {
        ShowError(QString::fromLocal8Bit(error.what()));
        return 1;
    }

    // The splash window is created and shown here (fSplash).

    // CreateAppUpdate() creates the update component here.

    TMain mainWindow;
    mainWindow.show();

    // The splash window is freed here, once the main window exists.

    return app.exec();
}
