#include "conversion/fMain.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Translations.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TestProgram.h"
#include "support/VersionBlockFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace tabulix;

TEST(MainWindow, TitleNamesTheProductAndItsVersion) {
    QTemporaryDir folder;
    const tSoftware program = test::TestProgram(folder.path());
    platform::TIniFile config(folder.filePath(QStringLiteral("Config.ini")));
    TMainServices services;
    services.config = &config;
    services.workbookFolder = folder.path();
    services.software = &program;
    TMain window(services);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tabulix 1.0.0"));
}

// A window without its Config.ini, workbook folder or program record is a mistake of whoever
// makes it: refused with the reason, never made over some other file or folder.
TEST(MainWindow, AMissingServiceIsRefusedWithItsReason) {
    QTemporaryDir folder;
    const tSoftware program = test::TestProgram(folder.path());
    platform::TIniFile config(folder.filePath(QStringLiteral("Config.ini")));
    const struct {
        std::function<void(TMainServices&)> leaveOut;
        const char* reason;
    } cases[] = {
        {[](TMainServices& s) { s.config = nullptr; },
         "Falta el fichero de configuración de la ventana principal."},
        {[](TMainServices& s) { s.workbookFolder.clear(); },
         "Falta la carpeta de los libros de la ventana principal."},
        {[](TMainServices& s) { s.software = nullptr; },
         "Faltan los datos del programa de la ventana principal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TMainServices services;
        services.config = &config;
        services.workbookFolder = folder.path();
        services.software = &program;
        c.leaveOut(services);
        try {
            TMain window(services);
            ADD_FAILURE() << "the window was made";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.reason));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("Config.ini"))));
}

TEST(MainWindow, QtsOwnTextsAreSpanish) {
    ASSERT_TRUE(platform::InstallSpanishTranslations())
        << "qt6-translations-l10n must be installed (scripts/install-deps.sh does it)";
    QMessageBox box(QMessageBox::Question, QStringLiteral("Consulta"), QStringLiteral("¿Seguro?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Sí"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("No"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("Aceptar"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
}

namespace {

// The built program, started as the user starts it but with HOME in a temporary
// folder. TABULIX_TEST_PRINT_TITLE makes it print its main window's title once shown
// and end, with messages on stderr instead of boxes that nobody would answer.
class MainProgramTest : public ::testing::Test {
protected:
    struct Run {
        int exitCode; // -1 when it crashed or had to be killed
        QString out;
        QString err;
    };

    Run run(const QString& program, const QString& home, const QStringList& arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TABULIX_TEST_PRINT_TITLE"), QStringLiteral("1"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "did not end within 30 s: " << program.toStdString();
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir fFolder;
};

TEST_F(MainProgramTest, TitleShowsTheVersionOfItsOwnFile) {
    const QString builtProgram = QStringLiteral(TABULIX_PROGRAM);
    const struct {
        const char* name;
        QByteArray block; // of a copy of the built program; empty: the built program itself
        int exitCode;
        QString out;
        QString err; // expected within stderr
    } cases[] = {
        {"built program", {}, 0, QStringLiteral("Tabulix " TABULIX_USER_VERSION "\n"), {}},
        {"copy with another version",
         "FileVersion=2.3.4.5\nProductName=Tabulix\n",
         0,
         QStringLiteral("Tabulix 2.3.4\n"),
         {}},
        {"copy without FileVersion",
         "ProductName=Tabulix\n",
         1,
         {},
         QStringLiteral("Error: No existe esa informacion en este ejecutable")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = fFolder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/home")));
        QString program = builtProgram;
        if (!c.block.isEmpty()) {
            program = folder + QStringLiteral("/tabulix");
            ASSERT_NO_FATAL_FAILURE(test::CopyWithVersionBlock(builtProgram, c.block, program));
        }

        const Run result = run(program, folder + QStringLiteral("/home"));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
        // The per-user folder is made under HOME, and only by a program that starts.
        EXPECT_EQ(
            QFileInfo(folder + QStringLiteral("/home/.local/share/Morvasen/Tabulix/Temp")).isDir(),
            c.exitCode == 0);
    }
}

// "tabulix FILE.csv", as the desktop's "Abrir con" starts it: the window opens with that
// file chosen; a file it cannot read is told and the window opens all the same.
TEST_F(MainProgramTest, AFileOnTheCommandLineIsChosenOrToldWhyNot) {
    const QString home = fFolder.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QString csv =
        test::WriteTestFile(fFolder.path(), QStringLiteral("ventas.csv"), "Nombre,Copias\nAna,3\n");
    const QString title = QStringLiteral("Tabulix " TABULIX_USER_VERSION "\n");
    // A copy of its own: the choice is remembered in the Config.ini beside the program.
    const QString program = fFolder.filePath(QStringLiteral("tabulix"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABULIX_PROGRAM), program));

    Run result = run(program, home, {csv});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, title + csv + u'\n');

    const QString missing = fFolder.filePath(QStringLiteral("no-esta.csv"));
    result = run(program, home, {missing});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, title + csv + u'\n'); // the last choice stays
    EXPECT_TRUE(result.err.contains(QStringLiteral("No existe el fichero CSV «%1».").arg(missing)))
        << result.err.toStdString();
}

// Installed by the system's packages, the program's folder cannot be written: the choice
// is remembered in the user's own Config.ini, which the converter reads too.
TEST_F(MainProgramTest, AnInstalledCopyKeepsItsChoicesInTheUsersConfigurationFolder) {
    const QString home = fFolder.filePath(QStringLiteral("home"));
    const QString bin = fFolder.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABULIX_PROGRAM), bin + QStringLiteral("/tabulix")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABULIX_BINARY_DIR "/tabulix-convert"),
                            bin + QStringLiteral("/tabulix-convert")));
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(bin, readOnly)); // no write bit: even root keeps out
    const QString csv =
        test::WriteTestFile(fFolder.path(), QStringLiteral("ventas.csv"), "Nombre,Copias\nAna,3\n");

    const Run result = run(bin + QStringLiteral("/tabulix"), home, {csv});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString config = home + QStringLiteral("/.config/Morvasen/Tabulix/Config.ini");
    EXPECT_TRUE(test::ReadTestFile(config).contains("Ruta=" + csv.toUtf8()));
    EXPECT_FALSE(QFileInfo::exists(bin + QStringLiteral("/Config.ini")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    QProcess converter;
    converter.setProcessEnvironment(environment);
    converter.start(bin + QStringLiteral("/tabulix-convert"), {"--list-columns"});
    ASSERT_TRUE(converter.waitForFinished(30000));
    EXPECT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
    EXPECT_TRUE(converter.readAllStandardOutput().contains(csv.toUtf8()));
    QFile::setPermissions(bin, readOnly | QFileDevice::WriteOwner);
}

// A Config.ini beside the program that is no settings file ends the start with the
// reason, at once (a named pipe used to hold it at its splash for ever), and stays
// as it was: nothing is ever written to it.
TEST_F(MainProgramTest, AConfigIniThatIsNoSettingsFileEndsTheStartWithItsReason) {
    const struct {
        const char* name;
        std::function<void(const QString&)> make; // makes Config.ini at the path
        const char* reason;
    } cases[] = {
        {"named pipe",
         [](const QString& config) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(config).constData(), 0666), 0);
         },
         "no es un fichero normal (es una tubería con nombre (FIFO))"},
        {"link to a device",
         [](const QString& config) {
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), config));
         },
         "no es un fichero normal (es un dispositivo)"},
        {"over 4 MiB",
         [](const QString& config) {
             QFile file(config);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.write("[Fichero]\nRuta=/datos.csv\n") > 0);
             ASSERT_TRUE(file.resize(100 * 1024 * 1024)); // sparse: takes no disk
         },
         "ocupa 104.857.600 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = fFolder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/home")));
        const QString program = folder + QStringLiteral("/tabulix");
        ASSERT_NO_FATAL_FAILURE(
            test::CopyWithVersionBlock(QStringLiteral(TABULIX_PROGRAM),
                                       "FileVersion=1.2.3.4\nProductName=Tabulix\n", program));
        const QString config = folder + QStringLiteral("/Config.ini");
        ASSERT_NO_FATAL_FAILURE(c.make(config));
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(config).constData(), &before), 0);

        const Run result = run(program, folder + QStringLiteral("/home"));
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        EXPECT_EQ(result.out, QString());
        EXPECT_TRUE(result.err.contains(QStringLiteral("Error: No se puede usar el fichero de "
                                                       "configuración «%1»: %2")
                                            .arg(config, QString::fromUtf8(c.reason))))
            << result.err.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(config).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/home/.local/share/Morvasen")));
    }
}

} // namespace
