#include "conversion/fMain.h"
#include "dialogs/ekEntornoDlgProcess.h"
#include "environment/ekEntornoClass.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/RecordingPresenter.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestFiles.h"
#include "support/TestHttpServer.h"
#include "support/UpdateRepository.h"
#include "update/Updater.h"
#include "windows/fAcercaDe.h"
#include "windows/fSplash.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace tabulix;

namespace {

// The main window of a program installed in a temporary folder, its update component
// asking the test's repository, the first check 50 ms after the window appears.
class MainWindowUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        fProgram.DirAppLocal = fFolder.filePath(QStringLiteral("user/"));
        QDir().mkpath(fProgram.DirAppLocal);
        fProgram.Directory = fFolder.path() + QLatin1Char('/');
        fProgram.DirExe = fProgram.Directory + QStringLiteral("tabulix");
        fProgram.Title = QStringLiteral("Tabulix");
        fProgram.VerFull = QStringLiteral("1.0.4.12");
        // The config must exist before the updater, which is given it by reference. Both sit in
        // the program folder, so the tests can read back what the window saved.
        fConfig = std::make_unique<platform::TIniFile>(fProgram.Directory + "Config.ini");
        fUpdate = std::make_unique<TekUpdate>(*fConfig, fProgram.VerFull, fProgram.Directory);
        fUpdate->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
        fUpdate->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
        // The tests count requests under /repo/ for the version file, its .sig and the setup.
        fUpdate->SetRepository(fServer.url(QStringLiteral("repo/")));
        // Only this fixture key's public half is trusted, so a repository signed with any other
        // SigningKey must be refused.
        fUpdate->SetTrustedKey(fKey.publicKey());
    }

    // Fields not set here keep their TMainServices defaults. The window is shown before returning
    // because the first check is timed from its appearance.
    std::unique_ptr<TMain> openWindow(int firstCheckMs = 50) {
        TMainServices services;
        services.config = fConfig.get();
        services.workbookFolder = fFolder.path();
        services.update = fUpdate.get();
        services.software = &fProgram;
        services.updateTiming = {firstCheckMs, 300000};
        auto window = std::make_unique<TMain>(services);
        window->show();
        return window;
    }

    // A runner that writes down the words it was given.
    QString installRunner() {
        const QString received = fFolder.filePath(QStringLiteral("recibido.txt"));
        // Held in an optional so that only tests that install a runner set the variable, and it
        // lasts as long as the fixture.
        fRecord.emplace(test::kStandInRecord, received.toLocal8Bit());
        test::CopyStandIn(fFolder.path(), QStringLiteral("Runner.exe"));
        return received;
    }

    void publish(const QByteArray& version, const QByteArray& setup) {
        fRepository.publish(version, setup);
    }

    // Declaration order matters: fRepository's initializer uses fServer and fKey, so both must be
    // built first.
    test::TestHttpServer fServer;
    test::SigningKey fKey;
    test::UpdateRepository fRepository{fServer, fKey};
    QTemporaryDir fFolder;
    tSoftware fProgram;
    std::unique_ptr<platform::TIniFile> fConfig;
    std::unique_ptr<TekUpdate> fUpdate;
    // Unless answer(true) is called, the tests expect the presenter's boxes to be answered No.
    test::RecordingPresenter fPresenter;
    std::optional<test::ScopedEnvironmentVariable> fRecord;
};

} // namespace

// The window is expected to close itself after the Yes, so the test waits up to 10 s for it to
// hide.
TEST_F(MainWindowUpdate, ANewerVersionIsAskedForDownloadedAndHandedToTheRunner) {
    const QString received = installRunner();
    publish("1.0.5.0", "#!/bin/sh\nexit 0\n");
    fPresenter.answer(true);
    auto window = openWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(fPresenter.boxes(),
              QStringList{QStringLiteral("Consulta|Existe una nueva versión de Tabulix.\r"
                                         "¿Desea actualizar el Software ahora?")});
    // The setup is stored under download-files in the program folder, with its SetupBaseFileName.
    EXPECT_TRUE(QFileInfo::exists(fFolder.filePath(QStringLiteral("download-files/zorUdari.exe"))));
    // The settings were saved on closing, then the runner was started.
    EXPECT_TRUE(fConfig->ReadSection(QStringLiteral("Fichero")).contains(QStringLiteral("Ruta")));
    // The runner starts only after closing, so its record may appear later than the window hides.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(received); }, 10000));
    // The arguments are the runner copy's path, /SILENT-SETUP, Exe= with the last part of DirExe,
    // and ExeSetup= with the setup name.
    EXPECT_EQ(test::StandInRecord(received),
              QStringList({fProgram.Directory + QStringLiteral("Runner_temp.exe"),
                           QStringLiteral("/SILENT-SETUP"), QStringLiteral("Exe=tabulix"),
                           QStringLiteral("ExeSetup=zorUdari.exe")}));
}

// This waits until the automatic check has fetched the version file once, so the menu check that
// follows finds the same, equal version.
TEST_F(MainWindowUpdate, TheMenuChecksOnDemandAndClosingWithoutADownloadStartsNoRunner) {
    const QString received = installRunner();
    publish("1.0.4.12", "x");
    auto window = openWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fServer.requests(QStringLiteral("/repo/zorudari.xml")) == 1; }, 10000));
    // Its box is expected as soon as trigger returns.
    window->acUpdate->trigger(); // answered No
    EXPECT_EQ(fPresenter.boxes(),
              QStringList{QStringLiteral("Consulta|No existen nuevas actualizaciones.\r¿Desea "
                                         "actualizar a la última versión de todos modos?")});
    EXPECT_EQ(fServer.requests(QStringLiteral("/repo/zorudari.exe")), 0);
    window->close();
    EXPECT_FALSE(window->isVisible());
    // Closing must also stop the update timer.
    EXPECT_FALSE(window->updates()->tiUpdate().isActive());
    // This gives any runner started on closing time to leave its record.
    QTest::qWait(100);
    EXPECT_FALSE(QFileInfo::exists(received));
}

TEST_F(MainWindowUpdate, AnUpdateSignedByAnotherKeyIsNeitherDownloadedNorRun) {
    const QString received = installRunner();
    const test::SigningKey otherKey;
    // The repository is published on the same server but signed with otherKey, so its signature
    // fails against the fixture's trusted key.
    test::UpdateRepository(fServer, otherKey).publish("1.0.5.0", "#!/bin/sh\nexit 0\n");
    fPresenter.answer(true);
    auto window = openWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fServer.requests(QStringLiteral("/repo/zorudari.xml.sig")) == 1; }, 10000));
    // With the signature refused, the check reports nothing new. Even the Yes to updating anyway
    // fetches no setup.
    window->acUpdate->trigger(); // "No existen nuevas actualizaciones...": Sí
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(fServer.requests(QStringLiteral("/repo/zorudari.exe")), 0);
    EXPECT_FALSE(
        QFileInfo::exists(fFolder.filePath(QStringLiteral("download-files/zorUdari.exe"))));
    // There are two boxes: the question, then a message whose text must contain "firma".
    ASSERT_EQ(fPresenter.boxes().size(), 2);
    EXPECT_TRUE(fPresenter.boxes().last().contains(QStringLiteral("firma")));
    window->close();
    QTest::qWait(100);
    EXPECT_FALSE(QFileInfo::exists(received));
}

TEST_F(MainWindowUpdate, ACheckDueDuringALoadWaitsForItsEndAndAsksNothingMeanwhile) {
    // A newer version whose question would otherwise open while the rows load.
    publish("1.0.5.0", "#!/bin/sh\nexit 0\n");
    // A CSV of 200000 rows, "Fila i" with i % 97 copies, saved as the chosen file so the window
    // loads it on opening.
    QByteArray csv = "Nombre,Copias\n";
    for (int i = 0; i < 200000; ++i)
        csv += "Fila " + QByteArray::number(i) + "," + QByteArray::number(i % 97) + "\n";
    fConfig->WriteString(QStringLiteral("Fichero"), QStringLiteral("Ruta"),
                         test::WriteTestFile(fFolder.path(), QStringLiteral("larga.csv"), csv));
    fConfig->WriteString(QStringLiteral("Columnas"), QStringLiteral("Copias"),
                         QStringLiteral("True"));
    // Due at once: the first turns of the event loop are while the rows load.
    auto window = openWindow(1);

    int requestsDuringLoad = 0;
    int boxesDuringLoad = 0;
    bool loadSeen = false;
    // A zero-interval timer fires on each turn of the event loop, and it samples only while
    // IsJobRunning(). The last sample is therefore taken during the load.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!IsJobRunning())
            return;
        loadSeen = true;
        requestsDuringLoad = fServer.requests(QStringLiteral("/repo/zorudari.xml"));
        boxesDuringLoad = int(fPresenter.boxes().size());
    });
    watcher.start(0);
    // The rows load while the window stays in use: the check waits all the same.
    window->cxPageControl1->setCurrentWidget(window->tabDatos);
    // Up to 60 s is allowed for the load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLoadingData(); }, 60000));
    watcher.stop();
    // Without a sample taken during the load, the zero counts below would prove nothing.
    ASSERT_TRUE(loadSeen);
    EXPECT_EQ(window->clDatos().rowCount(), 200000);
    EXPECT_EQ(requestsDuringLoad, 0);
    EXPECT_EQ(boxesDuringLoad, 0);

    // Once the load is over, the check comes and asks (answered No).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fPresenter.boxes().isEmpty(); }, 10000));
    // A single request shows that the postponed check ran once and was not repeated.
    EXPECT_EQ(fServer.requests(QStringLiteral("/repo/zorudari.xml")), 1);
    EXPECT_EQ(fPresenter.boxes(),
              QStringList{QStringLiteral("Consulta|Existe una nueva versión de Tabulix.\r"
                                         "¿Desea actualizar el Software ahora?")});
}

TEST_F(MainWindowUpdate, TheAboutBoxOpensFromTheMenu) {
    auto window = openWindow();
    QString version;
    // trigger opens the box modally and returns only once it closes. This zero-delay timer fires
    // inside that loop, reads the open instance through Current() and closes it.
    QTimer::singleShot(0, [&] {
        TAcercaDe* box = TAcercaDe::Current();
        ASSERT_NE(box, nullptr);
        version = box->EmbeddedSplash()->VersionText();
        box->close();
    });
    window->acAcercaDe->trigger();
    EXPECT_EQ(version, QStringLiteral("Versión 1.0.4.12"));
    // Delivering DeferredDelete destroys the closed box; after that, Current() must be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TAcercaDe::Current(), nullptr);
    window->updates()->Stop();
}
