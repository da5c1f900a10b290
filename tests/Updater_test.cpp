#include "environment/ekEntornoVar.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TestHttpServer.h"
#include "update/LocalFun.h"
#include "update/Updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulix;
using test::TestHttpServer;

namespace {

const QString kRunning = QStringLiteral("1.0.4.12");

QByteArray versionFile(const QByteArray& version, const QByteArray& setup = QByteArray()) {
    QByteArray text = "<?xml version=\"1.0\"?>\n<update>\n  <version>" + version + "</version>\n";
    if (!setup.isNull())
        text += "  <sha256>" + QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex() +
                "</sha256>\n";
    return text + "</update>\n";
}

// Records what the download window would show.
class RecordingProgress final : public TransferProgress {
public:
    void ShowFrom(qint64 maximum) override {
        events.append(QStringLiteral("show %1").arg(maximum));
    }
    void Process(qint64 value) override { last = value; }
    void CloseForm() override { events.append(QStringLiteral("close")); }
    QStringList events;
    qint64 last = -1;
};

} // namespace

TEST(CompareVersions, ComparesFourNumbersInTurn) {
    const struct {
        const char* server;
        const char* local;
        tUpdateType expected;
    } cases[] = {
        {"1.0.5.0", "1.0.4.12", tuUpdate},
        {"1.0.4.12", "1.0.4.12", tuNone},
        {"1.0.4.9", "1.0.4.12", tuDownGrade},
        {"1.0.4.13", "1.0.4.12", tuUpdate},
        {"2.0.0.0.7", "2.0.0.0", tuNone},
        {"2.0.0.0", "1.9.9.9", tuUpdate},
        {"\r\n1.0.5.0\r\n", "1.0.4.12", tuUpdate},
        {"1.0. 5.0", "1.0.4.12", tuUpdate},
        {"1..0.5.0", "1.0.4.12", tuUpdate},
        {"", "1.0.4.12", tuNone},
        {"  ", "1.0.4.12", tuNone},
        {"1.0.5.0", "", tuNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersions(QString::fromUtf8(c.server), QString::fromUtf8(c.local)),
                  c.expected)
            << c.server << " against " << c.local;
}

TEST(CompareVersions, RefusesTextsThatAreNoFourWholeNumbers) {
    const char* const malformed[] = {"1.1",   "1.0.4.13 ",   "1.0.A.1",          "1.0.4.12\t",
                                     "1.0.4", "SIN VERSIÓN", "1.0.4.99999999999"};
    for (const char* text : malformed) {
        EXPECT_THROW(CompareVersions(QString::fromUtf8(text), kRunning), Error) << text;
        EXPECT_THROW(CompareVersions(kRunning, QString::fromUtf8(text)), Error) << text;
    }
    try {
        CompareVersions(QStringLiteral("1.1"), kRunning);
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("La versión «1.1» no tiene cuatro números separados por puntos"));
    }
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        fConfig =
            std::make_unique<platform::TIniFile>(fFolder.filePath(QStringLiteral("Config.ini")));
        fUpdate = std::make_unique<TekUpdate>(*fConfig, kRunning, fFolder.path());
        fUpdate->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
        fUpdate->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
        fUpdate->SetRepository(fServer.url(QStringLiteral("repo")));
        fUpdate->SetProgressWindow(&fProgress);
    }

    QString savedSetup() const {
        return fFolder.filePath(QStringLiteral("download-files/zorUdari.exe"));
    }
    QStringList downloadFolder() const {
        return test::FolderEntries(fFolder.filePath(QStringLiteral("download-files")));
    }

    TestHttpServer fServer;
    QTemporaryDir fFolder;
    std::unique_ptr<platform::TIniFile> fConfig;
    std::unique_ptr<TekUpdate> fUpdate;
    RecordingProgress fProgress;
};

TEST_F(UpdaterTest, RepositoryLayout) {
    const struct {
        const char* repository;
        const char* parameter;
        const char* versionUrl;
        const char* setupUrl;
    } cases[] = {
        {"http://h.example/a/", "", "http://h.example/a/zorudari.xml",
         "http://h.example/a/zorudari.exe"},
        {"  http://h.example/a  ", "", "http://h.example/a/zorudari.xml",
         "http://h.example/a/zorudari.exe"},
        {"http:\\\\h.example\\a", "", "http://h.example/a/zorudari.xml",
         "http://h.example/a/zorudari.exe"},
        {"http://h.example/a/", "Beta", "http://h.example/a/zorudari-beta.xml",
         "http://h.example/a/zorudari-beta.exe"},
        {"", "", "zorudari.xml", "zorudari.exe"},
    };
    for (const auto& c : cases) {
        fUpdate->SetRepository(QString::fromUtf8(c.repository));
        fUpdate->SetParameter(QString::fromUtf8(c.parameter));
        EXPECT_EQ(fUpdate->VersionFileUrl(), QString::fromUtf8(c.versionUrl)) << c.repository;
        EXPECT_EQ(fUpdate->SetupUrl(), QString::fromUtf8(c.setupUrl)) << c.repository;
    }
    EXPECT_EQ(fUpdate->DirDownloaFiles(), fFolder.path() + QStringLiteral("/download-files/"));
}

TEST_F(UpdaterTest, RepositoryComesFromConfigOrTheComponentsDefault) {
    EXPECT_EQ(TekUpdate(*fConfig, kRunning, fFolder.path()).Repository(),
              QStringLiteral("http://www.morvasen.example/descargas/"));
    fConfig->WriteString(QStringLiteral("Config"), QStringLiteral("UpdateRepository"),
                         QStringLiteral("https://otro.example/x/"));
    EXPECT_EQ(TekUpdate(*fConfig, kRunning, fFolder.path()).Repository(),
              QStringLiteral("https://otro.example/x/"));
}

TEST_F(UpdaterTest, CheckUpdateReadsTheVersionFile) {
    const struct {
        const char* name;
        QByteArray file;
        tUpdateType expected;
    } cases[] = {
        {"newer", versionFile("1.0.5.0"), tuUpdate},
        {"equal", versionFile("1.0.4.12"), tuNone},
        {"older", versionFile("1.0.4.9"), tuDownGrade},
        {"bare element", "<version>1.0.4.13</version>", tuUpdate},
        {"letter case and attributes", "<Update><VERSION channel=\"x\">1.0.5.0</VERSION></Update>",
         tuUpdate},
        {"line breaks around", "<version>\r\n1.0.5.0\r\n</version>", tuUpdate},
        {"second element ignored", "<version>1.0.4.12</version><version>9.0.0.0</version>", tuNone},
    };
    for (const auto& c : cases) {
        fServer.serve(QStringLiteral("/repo/zorudari.xml"), c.file);
        EXPECT_EQ(fUpdate->CheckUpdate(), c.expected) << c.name;
    }
}

TEST_F(UpdaterTest, AMalformedVersionReachesTheCaller) {
    for (const QByteArray& version : {QByteArray("1.1"), QByteArray("1.0.4.13 ")}) {
        fServer.serve(QStringLiteral("/repo/zorudari.xml"), versionFile(version));
        EXPECT_THROW(fUpdate->CheckUpdate(), Error) << version.constData();
    }
}

TEST_F(UpdaterTest, AFailedFetchComparesTheLastVersionRead) {
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone); // 404, nothing read yet
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), versionFile("1.0.5.0"));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), {500, "roto"});
    EXPECT_EQ(fUpdate->GetServerVersion(), QString());
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
    // A file read without the element clears the version.
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), QByteArray("<update/>"));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), {404, ""});
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
}

TEST_F(UpdaterTest, AnUnreachableRepositoryIsSilent) {
    fUpdate->SetRepository(QString());
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
    fUpdate->SetRepository(QStringLiteral("http://127.0.0.1:1/repo/"));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
    EXPECT_FALSE(fProgress.events.join(QLatin1Char(' ')).contains(QStringLiteral("show")));
}

TEST_F(UpdaterTest, ASilentServerFailsTheCheckInTime) {
    fUpdate->SetTimeouts({300, 300});
    fServer.serve(QStringLiteral("/repo/zorudari.xml"),
                  {200, versionFile("1.0.5.0"), TestHttpServer::Response::NeverAnswer});
    EXPECT_EQ(fUpdate->GetServerVersion(), QString());
    EXPECT_EQ(fServer.requests(QStringLiteral("/repo/zorudari.xml")), 1);
}

TEST_F(UpdaterTest, DownSetupSavesTheVerifiedSetup) {
    const QByteArray setup = QByteArray("#!/bin/sh\necho instalando\n") + QByteArray(300000, 'x');
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), versionFile("1.0.5.0", setup));
    fServer.serve(QStringLiteral("/repo/zorudari.exe"), setup);

    ASSERT_TRUE(fUpdate->DownSetup()) << fUpdate->LastFailure().toStdString();
    EXPECT_EQ(test::ReadTestFile(savedSetup()), setup);
    EXPECT_TRUE(QFileInfo(savedSetup()).isExecutable());
    EXPECT_EQ(downloadFolder(), QStringList{QStringLiteral("zorUdari.exe")});
    EXPECT_EQ(fServer.requests(QStringLiteral("/repo/zorudari.exe")), 1);
    // The window opens for the setup only, learns its size, follows it to the end and closes.
    EXPECT_EQ(fProgress.events,
              (QStringList{QStringLiteral("close"), QStringLiteral("show -1"),
                           QStringLiteral("show %1").arg(setup.size()), QStringLiteral("close")}));
    EXPECT_EQ(fProgress.last, setup.size());

    // A second download replaces the file; a version check afterwards opens no window.
    const QByteArray newer = "#!/bin/sh\necho otra\n";
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), versionFile("1.0.6.0", newer));
    fServer.serve(QStringLiteral("/repo/zorudari.exe"), newer);
    ASSERT_TRUE(fUpdate->DownSetup());
    EXPECT_EQ(test::ReadTestFile(savedSetup()), newer);
    fProgress.events.clear();
    fUpdate->CheckUpdate();
    EXPECT_EQ(fProgress.events, QStringList{QStringLiteral("close")});
}

TEST_F(UpdaterTest, AFailedDownloadSavesNothingAndKeepsTheEarlierFile) {
    using Response = TestHttpServer::Response;
    const QByteArray setup = QByteArray(200000, 's');
    const QByteArray goodVersion = versionFile("1.0.5.0", setup);
    const struct {
        const char* name;
        Response version;
        Response download;
    } cases[] = {
        {"setup missing", {200, goodVersion}, {404, "no"}},
        {"server error", {200, goodVersion}, {500, "error"}},
        {"wrong sha256", {200, goodVersion}, {200, QByteArray(200000, 't')}},
        {"truncated", {200, goodVersion}, {200, setup.left(1000)}},
        {"no sha256 over plain HTTP", {200, versionFile("1.0.5.0")}, {200, setup}},
        {"sha256 that is no digest",
         {200, "<version>1.0.5.0</version><sha256>abc</sha256>"},
         {200, setup}},
        {"version file missing", {404, ""}, {200, setup}},
        {"stalled halfway", {200, goodVersion}, {200, setup, Response::StallHalfway}},
        {"never answers", {200, goodVersion}, {200, setup, Response::NeverAnswer}},
        {"empty setup", {200, versionFile("1.0.5.0", QByteArray(""))}, {200, ""}},
    };
    fUpdate->SetTimeouts({400, 400});
    QDir().mkpath(fUpdate->DirDownloaFiles());
    test::WriteTestFile(fUpdate->DirDownloaFiles(), QStringLiteral("zorUdari.exe"), "anterior");
    for (const auto& c : cases) {
        fServer.serve(QStringLiteral("/repo/zorudari.xml"), c.version);
        fServer.serve(QStringLiteral("/repo/zorudari.exe"), c.download);
        fProgress.events.clear();
        EXPECT_FALSE(fUpdate->DownSetup()) << c.name;
        EXPECT_FALSE(fUpdate->LastFailure().isEmpty()) << c.name;
        EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("anterior")) << c.name;
        EXPECT_EQ(downloadFolder(), QStringList{QStringLiteral("zorUdari.exe")}) << c.name;
        if (!fProgress.events.isEmpty()) {
            EXPECT_EQ(fProgress.events.last(), QStringLiteral("close")) << c.name;
        }
    }
}

TEST_F(UpdaterTest, TheWrongDigestIsNamedAsTheReason) {
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), versionFile("1.0.5.0", "uno"));
    fServer.serve(QStringLiteral("/repo/zorudari.exe"), QByteArray("dos"));
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_EQ(fUpdate->LastFailure(),
              QStringLiteral("El instalador descargado no coincide con su sha256"));
    EXPECT_FALSE(QFileInfo::exists(savedSetup()));
}

TEST_F(UpdaterTest, DownSetupCreatesTheDownloadFolder) {
    ASSERT_FALSE(QFileInfo::exists(fUpdate->DirDownloaFiles()));
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), versionFile("1.0.5.0", "setup"));
    fServer.serve(QStringLiteral("/repo/zorudari.exe"), QByteArray("setup"));
    EXPECT_TRUE(fUpdate->DownSetup());
    EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("setup"));
}

TEST_F(UpdaterTest, AVariantDownloadsItsOwnFilesUnderTheSameSavedName) {
    fUpdate->SetParameter(QStringLiteral("Beta"));
    fServer.serve(QStringLiteral("/repo/zorudari-beta.xml"), versionFile("1.0.5.0", "beta"));
    fServer.serve(QStringLiteral("/repo/zorudari-beta.exe"), QByteArray("beta"));
    EXPECT_TRUE(fUpdate->DownSetup());
    EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("beta"));
}

namespace {

// The repository over HTTPS, with a certificate of the tests' own that the client
// trusts only while told to.
class UpdaterHttpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        const QString tls = QStringLiteral(TABULIX_SOURCE_DIR "/tests/support/tls/");
        const QList<QSslCertificate> certificates =
            QSslCertificate::fromPath(tls + QStringLiteral("localhost.crt"));
        ASSERT_EQ(certificates.size(), 1);
        fCertificate = certificates.first();
        QSslConfiguration server = QSslConfiguration::defaultConfiguration();
        server.setLocalCertificate(fCertificate);
        server.setPrivateKey(
            QSslKey(test::ReadTestFile(tls + QStringLiteral("localhost.key")), QSsl::Rsa));
        fServer = std::make_unique<TestHttpServer>(&server);
        fConfig =
            std::make_unique<platform::TIniFile>(fFolder.filePath(QStringLiteral("Config.ini")));
        fUpdate = std::make_unique<TekUpdate>(*fConfig, kRunning, fFolder.path());
        fUpdate->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
        fUpdate->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
        fUpdate->SetRepository(fServer->url(QStringLiteral("repo")));
        fUpdate->SetTimeouts({5000, 5000});
        fDefault = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(fDefault); }

    void trustTheServer() {
        QSslConfiguration client = fDefault;
        client.addCaCertificate(fCertificate);
        QSslConfiguration::setDefaultConfiguration(client);
    }
    QString savedSetup() const {
        return fFolder.filePath(QStringLiteral("download-files/zorUdari.exe"));
    }

    QTemporaryDir fFolder;
    QSslCertificate fCertificate;
    QSslConfiguration fDefault;
    std::unique_ptr<TestHttpServer> fServer;
    std::unique_ptr<platform::TIniFile> fConfig;
    std::unique_ptr<TekUpdate> fUpdate;
};

} // namespace

TEST_F(UpdaterHttpsTest, ATrustedServerNeedsNoDigest) {
    trustTheServer();
    fServer->serve(QStringLiteral("/repo/zorudari.xml"), versionFile("1.0.5.0"));
    fServer->serve(QStringLiteral("/repo/zorudari.exe"), QByteArray("cifrado"));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
    ASSERT_TRUE(fUpdate->DownSetup()) << fUpdate->LastFailure().toStdString();
    EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("cifrado"));

    // A digest, when given, is checked over HTTPS as well.
    fServer->serve(QStringLiteral("/repo/zorudari.xml"), versionFile("1.0.5.0", "otro"));
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("cifrado"));
}

TEST_F(UpdaterHttpsTest, AnUntrustedServerIsNotAsked) {
    fServer->serve(QStringLiteral("/repo/zorudari.xml"), versionFile("1.0.5.0", "setup"));
    fServer->serve(QStringLiteral("/repo/zorudari.exe"), QByteArray("setup"));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_FALSE(QFileInfo::exists(savedSetup()));
    EXPECT_EQ(fServer->requests(QStringLiteral("/repo/zorudari.exe")), 0);
}

TEST(CreateAppUpdate, MakesTheProgramsComponent) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The program-wide record as start-up leaves it, put back afterwards.
    auto keptConfig = std::move(Software.Config);
    const QString keptDirectory = Software.Directory;
    const QString keptVersion = Software.VerFull;
    Software.Config =
        std::make_unique<platform::TIniFile>(folder.filePath(QStringLiteral("Config.ini")));
    Software.Directory = folder.path() + QLatin1Char('/');
    Software.VerFull = kRunning;

    CreateAppUpdate();
    ASSERT_TRUE(AppUpdate);
    EXPECT_EQ(AppUpdate->Repository(),
              QStringLiteral("http://www.morvasen.example/descargas/tools/Tabulix/"));
    EXPECT_EQ(AppUpdate->VersionFileUrl(),
              QStringLiteral("http://www.morvasen.example/descargas/tools/Tabulix/zorudari.xml"));
    EXPECT_EQ(AppUpdate->SetupUrl(),
              QStringLiteral("http://www.morvasen.example/descargas/tools/Tabulix/zorudari.exe"));
    EXPECT_EQ(AppUpdate->SetupBaseFileName(), QStringLiteral("zorUdari.exe"));
    EXPECT_EQ(AppUpdate->Parameter(), QString());
    EXPECT_EQ(AppUpdate->DirDownloaFiles(), Software.Directory + QStringLiteral("download-files/"));

    Software.Config->WriteString(QStringLiteral("Config"), QStringLiteral("UpdateRepository"),
                                 QStringLiteral("https://espejo.example/tabulix"));
    CreateAppUpdate();
    EXPECT_EQ(AppUpdate->VersionFileUrl(),
              QStringLiteral("https://espejo.example/tabulix/zorudari.xml"));

    AppUpdate.reset();
    Software.Config = std::move(keptConfig);
    Software.Directory = keptDirectory;
    Software.VerFull = keptVersion;
}
