#include "conversion/fMain.h"
#include "environment/ekEntornoFunc.h"
#include "environment/ekEntornoVar.h"
#include "platform/Error.h"
#include "platform/Runtime.h"
#include "platform/Translations.h"
#include "update/LocalFun.h"
#include "update/fUpdaterProgress.h"
#include "widgets/ApplicationGui.h"
#include "widgets/ControlsGui.h"
#include "widgets/MessageBoxesGui.h"
#include "windows/fSplash.h"

#include <QTimer>
#include <cstdio>
#include <memory>

using namespace tabulix;

int main(int argc, char** argv) {
    tabulix::platform::PrepareRuntime();
    widgets::TApplication app(argc, argv);

    platform::InstallSpanishTranslations();

    // Test hook (tests/MainWindow_test.cpp): messages to stderr, print the shown title and
    // the chosen file, end.
    const bool printTitleAndQuit = qEnvironmentVariableIsSet("TABULIX_TEST_PRINT_TITLE");

    widgets::QtMessagePresenter presenter;
    if (!printTitleAndQuit)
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

    auto Splash = std::make_unique<TSplash>(Software);
    Splash->show();
    // Presents the product for a moment while the rest starts.
    Splash->FormActivate();

    // The update component's network objects must go before the application object, and
    // after the window that uses them: made between the two, it ends between them.
    const std::unique_ptr<TekUpdate> update = CreateAppUpdate(Software);
    update->SetProgressWindow(&TUpdaterProgress::Presenter());

    TMainServices services;
    services.config = Software.Config.get();
    services.workbookFolder = Software.DirAppLocalTemp;
    services.software = &Software;
    services.update = update.get();
    TMain mainWindow(std::move(services));
    Splash.reset();
    mainWindow.show();
    // "tabulix FILE.csv" (the desktop's "Abrir con"): that file, as if picked in the file box.
    if (const QStringList arguments = app.arguments(); arguments.size() > 1)
        QTimer::singleShot(0, &mainWindow, widgets::Guarded([&mainWindow, file = arguments[1]] {
                               mainWindow.OpenCsvFile(file);
                           }));
    if (printTitleAndQuit)
        QTimer::singleShot(0, &app, [&] {
            std::printf("%s\n", mainWindow.windowTitle().toUtf8().constData());
            if (!mainWindow.edFichero->text().isEmpty())
                std::printf("%s\n", mainWindow.edFichero->text().toUtf8().constData());
            app.quit();
        });

    return app.exec();
}
