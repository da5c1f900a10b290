/*
 * Tests for the update component: how it compares four-part versions, builds the repository's
 * URLs, and reads a version file only when its detached signature verifies against the trusted
 * key. They also cover downloading the setup, which is saved only when its bytes match the sha256
 * named in that signed file, and the size, redirect, stall and total-time limits on every request.
 * Each fixture serves files from a local test HTTP server through an UpdateRepository that signs
 * what it publishes with the fixture's key. SetUp points the component at that server and trusts
 * that key before any test body runs. A RecordingProgress stands in for the download window so
 * tests can check when it is shown and closed.
 */
#include "environment/ekEntornoClass.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TestHttpServer.h"
#include "support/UpdateRepository.h"
#include "update/LocalFun.h"
#include "update/UpdateSignature.h"
#include "update/Updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tabulix;
using test::TestHttpServer;
using Response = TestHttpServer::Response;

namespace {

const QString kRunning = QStringLiteral("1.0.4.12");

// A null setup (the default) leaves out the sha256 element. QByteArray("") is not null, so an
// empty setup still gets the digest of zero bytes, which the "empty setup" download case relies
// on.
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
    // Keeps each announced maximum in order; a size not yet known shows up as "show -1".
    void ShowFrom(qint64 maximum) override {
        events.append(QStringLiteral("show %1").arg(maximum));
    }
    // Keeps only the latest value; onProcess, when set, lets a test act at a chosen point of the
    // download while the request is still running.
    void Process(qint64 value) override {
        last = value;
        if (onProcess)
            onProcess(value);
    }
    void CloseForm() override { events.append(QStringLiteral("close")); }
    QStringList events;
    qint64 last = -1;
    std::function<void(qint64)> onProcess;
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

// Each text must be refused whether it is the server's or the running version. Trailing space or
// tab is refused here, while the line breaks around a version are accepted above;
// 1.0.4.99999999999 is refused for the size of its last part.
TEST(CompareVersions, RefusesTextsThatAreNoFourWholeNumbers) {
    const char* const malformed[] = {"1.1",   "1.0.4.13 ",   "1.0.A.1",          "1.0.4.12\t",
                                     "1.0.4", "SIN VERSIÓN", "1.0.4.99999999999"};
    for (const char* text : malformed) {
        EXPECT_THROW(CompareVersions(QString::fromUtf8(text), kRunning), Error) << text;
        EXPECT_THROW(CompareVersions(kRunning, QString::fromUtf8(text)), Error) << text;
    }
    // The loop above has already checked that this call throws, so this block only has to check
    // the Spanish message.
    try {
        CompareVersions(QStringLiteral("1.1"), kRunning);
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("La versión «1.1» no tiene cuatro números separados por puntos"));
    }
}

// fRepository is built from fServer and fKey in its member initializer, so both must stay declared
// before it. fFolder must precede fConfig, whose file lives inside it.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fFolder.isValid());
        fConfig =
            std::make_unique<platform::TIniFile>(fFolder.filePath(QStringLiteral("Config.ini")));
        // The folder given here is where the component places its download-files/ subfolder, as
        // RepositoryLayout checks.
        fUpdate = std::make_unique<TekUpdate>(*fConfig, kRunning, fFolder.path());
        fUpdate->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
        // The capital U makes the saved file's name differ from the all-lowercase setup URL, so
        // the tests can tell which name each path uses.
        fUpdate->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
        fUpdate->SetRepository(fServer.url(QStringLiteral("repo")));
        fUpdate->SetProgressWindow(&fProgress);
        // Without this, the component trusts only its built-in key, and everything fKey signs is
        // refused (see TheBuiltInKeyIsAnEd25519Key).
        fUpdate->SetTrustedKey(fKey.publicKey());
    }

    // The version file, signed by the trusted key.
    void publishVersion(const QByteArray& file) { fRepository.publishVersionFile(file); }
    // Also serves the setup at the path the component derives from the version base name.
    void publish(const QByteArray& versionFile, const QByteArray& setup) {
        publishVersion(versionFile);
        fServer.serve(fRepository.setupPath(), setup);
    }

    QString savedSetup() const {
        return fFolder.filePath(QStringLiteral("download-files/zorUdari.exe"));
    }
    QStringList downloadFolder() const {
        return test::FolderEntries(fFolder.filePath(QStringLiteral("download-files")));
    }

    TestHttpServer fServer;
    test::SigningKey fKey;
    test::UpdateRepository fRepository{fServer, fKey};
    QTemporaryDir fFolder;
    std::unique_ptr<platform::TIniFile> fConfig;
    std::unique_ptr<TekUpdate> fUpdate;
    RecordingProgress fProgress;
};

// A missing trailing slash is added, surrounding spaces are trimmed and backslashes become
// slashes. The parameter is lowercased and joined with a hyphen before the extension ("Beta" gives
// zorudari-beta.xml). An empty repository leaves bare file names, and the signature URL is always
// the version URL plus ".sig".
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
        EXPECT_EQ(fUpdate->SignatureUrl(), QString::fromUtf8(c.versionUrl) + ".sig")
            << c.repository;
        EXPECT_EQ(fUpdate->SetupUrl(), QString::fromUtf8(c.setupUrl)) << c.repository;
    }
    EXPECT_EQ(fUpdate->DirDownloaFiles(), fFolder.path() + QStringLiteral("/download-files/"));
}

// The Config/UpdateRepository key is read when the component is constructed, which is why a new
// one is made after the write.
TEST_F(UpdaterTest, RepositoryComesFromConfigOrTheComponentsDefault) {
    EXPECT_EQ(TekUpdate(*fConfig, kRunning, fFolder.path()).Repository(),
              QStringLiteral("https://www.morvasen.example/descargas/"));
    fConfig->WriteString(QStringLiteral("Config"), QStringLiteral("UpdateRepository"),
                         QStringLiteral("https://otro.example/x/"));
    EXPECT_EQ(TekUpdate(*fConfig, kRunning, fFolder.path()).Repository(),
              QStringLiteral("https://otro.example/x/"));
}

// One component reads every case in turn, and each publishVersion replaces the served file and its
// signature. Element names match regardless of case, attributes are ignored, line breaks around
// the value are trimmed, and only the first version element counts.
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
        publishVersion(c.file);
        EXPECT_EQ(fUpdate->CheckUpdate(), c.expected) << c.name;
    }
}

// Unlike a failed fetch, a malformed version inside a verified file reaches the caller as an
// Error.
TEST_F(UpdaterTest, AMalformedVersionReachesTheCaller) {
    for (const QByteArray& version : {QByteArray("1.1"), QByteArray("1.0.4.13 ")}) {
        publishVersion(versionFile(version));
        EXPECT_THROW(fUpdate->CheckUpdate(), Error) << version.constData();
    }
}

TEST_F(UpdaterTest, AFailedFetchComparesTheLastVersionRead) {
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone); // 404, nothing read yet
    publishVersion(versionFile("1.0.5.0"));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), {500, "roto"});
    EXPECT_EQ(fUpdate->GetServerVersion(), QString());
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
    // A file read without the element clears the version.
    publishVersion(QByteArray("<update/>"));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
    fServer.serve(QStringLiteral("/repo/zorudari.xml"), {404, ""});
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
}

// An empty repository and a port with nothing listening both end in tuNone without an exception,
// and without ever showing the window.
TEST_F(UpdaterTest, AnUnreachableRepositoryIsSilent) {
    fUpdate->SetRepository(QString());
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
    fUpdate->SetRepository(QStringLiteral("http://127.0.0.1:1/repo/"));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
    EXPECT_FALSE(fProgress.events.join(QLatin1Char(' ')).contains(QStringLiteral("show")));
}

// Short limits keep this test quick; the single request recorded shows the check gives up without
// retrying.
TEST_F(UpdaterTest, ASilentServerFailsTheCheckInTime) {
    fUpdate->SetTimeouts({300, 300}, {300, 300});
    fServer.serve(QStringLiteral("/repo/zorudari.xml"),
                  {200, versionFile("1.0.5.0"), Response::NeverAnswer});
    EXPECT_EQ(fUpdate->GetServerVersion(), QString());
    EXPECT_EQ(fServer.requests(QStringLiteral("/repo/zorudari.xml")), 1);
}

// What the client refuses before any signature is looked at.
TEST_F(UpdaterTest, OversizedFilesAndBadRedirectsAreRefused) {
    QByteArray oversized = versionFile("1.0.5.0");
    // Pads the file to 64 × 1024 + 1 = 65537 bytes; for example, a 60-byte file gets 65477 spaces.
    // Chopping one byte below gives exactly 65536, which is accepted, so the limit includes its
    // end.
    oversized += QByteArray(64 * 1024 - oversized.size() + 1, ' ');
    const struct {
        const char* name;
        Response version;
    } cases[] = {
        {"larger than 64 KiB", {200, oversized}},
        {"redirect loop", {302, "", Response::Whole, 0, "/repo/zorudari.xml"}},
        {"redirect to a file", {302, "", Response::Whole, 0, "file:///etc/hostname"}},
    };
    for (const auto& c : cases) {
        fServer.serve(fRepository.versionPath(), c.version);
        fServer.serve(fRepository.signaturePath(), fKey.sign(c.version.body));
        EXPECT_EQ(fUpdate->GetServerVersion(), QString()) << c.name;
        EXPECT_EQ(fUpdate->CheckUpdate(), tuNone) << c.name;
    }
    // Just within the limit is read.
    publishVersion(oversized.chopped(1));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
}

// A byte now and then, each well within the stall time, must not hold a request
// beyond its total limit.
TEST_F(UpdaterTest, ATricklingServerFailsAtTheTotalLimit) {
    const QByteArray setup(1000, 's');
    Response trickle{200, versionFile("1.0.5.0", setup), Response::Trickle, 50};
    fServer.serve(fRepository.versionPath(), trickle);
    fServer.serve(fRepository.signaturePath(), fKey.sign(trickle.body));
    fUpdate->SetTimeouts({1000, 1000, 600}, {1000, 1000, 600});
    EXPECT_EQ(fUpdate->GetServerVersion(), QString());
    // The version file is fetched before its signature; because that fetch already failed, the
    // signature is never requested.
    EXPECT_EQ(fServer.requests(fRepository.signaturePath()), 0);

    // The setup's download has a limit of its own.
    publishVersion(versionFile("1.0.5.0", setup));
    fServer.serve(fRepository.setupPath(), {200, setup, Response::Trickle, 50});
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_EQ(fUpdate->LastFailure(),
              QStringLiteral("La descarga de «%1» no ha terminado en el tiempo máximo de 0.6 "
                             "segundos")
                  .arg(fUpdate->SetupUrl()));
    EXPECT_FALSE(QFileInfo::exists(savedSetup()));
}

// A window that stays open after the last byte (a question, a message) runs its own
// event loop; the request has finished meanwhile and keeps what it received.
TEST_F(UpdaterTest, ADownloadFinishedDuringAnotherWindowsLoopIsKept) {
    // 50000 bytes sent whole. The hook fires once, at the last byte, and waits 900 ms, three times
    // the 300 ms stall limit, yet well under the 5000 ms total.
    const QByteArray setup(50000, 's');
    publish(versionFile("1.0.5.0", setup), setup);
    fUpdate->SetTimeouts({300, 300, 5000}, {300, 300, 5000});
    bool held = false;
    fProgress.onProcess = [&](qint64 value) {
        // held keeps the wait to one time, even if the final value is reported more than once.
        if (value != setup.size() || held)
            return;
        held = true;
        // Longer than the stall time, as a modal box would run it.
        QTest::qWait(900);
    };
    ASSERT_TRUE(fUpdate->DownSetup()) << fUpdate->LastFailure().toStdString();
    EXPECT_TRUE(held);
    EXPECT_EQ(test::ReadTestFile(savedSetup()), setup);
}

// The folder must hold only the saved file, with nothing left behind from the download, and the
// setup must be requested once.
TEST_F(UpdaterTest, DownSetupSavesTheVerifiedSetup) {
    const QByteArray setup = QByteArray("#!/bin/sh\necho instalando\n") + QByteArray(300000, 'x');
    publish(versionFile("1.0.5.0", setup), setup);

    ASSERT_TRUE(fUpdate->DownSetup()) << fUpdate->LastFailure().toStdString();
    EXPECT_EQ(test::ReadTestFile(savedSetup()), setup);
    // The saved setup must be left executable, not just written.
    EXPECT_TRUE(QFileInfo(savedSetup()).isExecutable());
    EXPECT_EQ(downloadFolder(), QStringList{QStringLiteral("zorUdari.exe")});
    EXPECT_EQ(fServer.requests(QStringLiteral("/repo/zorudari.exe")), 1);
    // The window opens for the setup only, learns its size, follows it to the end and closes.
    EXPECT_EQ(
        fProgress.events,
        (QStringList{QStringLiteral("close"), QStringLiteral("close"), QStringLiteral("show -1"),
                     QStringLiteral("show %1").arg(setup.size()), QStringLiteral("close")}));
    // The last progress value must equal the full size, so the window followed the download to its
    // end.
    EXPECT_EQ(fProgress.last, setup.size());

    // A second download replaces the file; a version check afterwards opens no window.
    const QByteArray newer = "#!/bin/sh\necho otra\n";
    publish(versionFile("1.0.6.0", newer), newer);
    ASSERT_TRUE(fUpdate->DownSetup());
    EXPECT_EQ(test::ReadTestFile(savedSetup()), newer);
    fProgress.events.clear();
    fUpdate->CheckUpdate();
    // A version check alone also yields two closes and no show. This matches the two leading
    // closes above, which come before the setup's download.
    EXPECT_EQ(fProgress.events, (QStringList{QStringLiteral("close"), QStringLiteral("close")}));
}

// Each case must fail, leave a message and keep the earlier "anterior" file byte for byte.
// Whenever the window was touched, its last event must be a close.
TEST_F(UpdaterTest, AFailedDownloadSavesNothingAndKeepsTheEarlierFile) {
    const QByteArray setup = QByteArray(200000, 's');
    const QByteArray goodVersion = versionFile("1.0.5.0", setup);
    const struct {
        const char* name;
        Response version; // signed by the trusted key
        Response download;
    } cases[] = {
        {"setup missing", {200, goodVersion}, {404, "no"}},
        {"server error", {200, goodVersion}, {500, "error"}},
        {"wrong sha256", {200, goodVersion}, {200, QByteArray(200000, 't')}},
        {"truncated", {200, goodVersion}, {200, setup.left(1000)}},
        {"no sha256", {200, versionFile("1.0.5.0")}, {200, setup}},
        {"sha256 that is no digest",
         {200, "<version>1.0.5.0</version><sha256>abc</sha256>"},
         {200, setup}},
        {"version file missing", {404, ""}, {200, setup}},
        {"stalled halfway", {200, goodVersion}, {200, setup, Response::StallHalfway}},
        {"never answers", {200, goodVersion}, {200, setup, Response::NeverAnswer}},
        {"empty setup", {200, versionFile("1.0.5.0", QByteArray(""))}, {200, ""}},
    };
    // Short limits so the stalled and never-answering setups end quickly.
    fUpdate->SetTimeouts({400, 400}, {400, 400});
    // The earlier file is placed by hand so each failing case can show it survives.
    QDir().mkpath(fUpdate->DirDownloaFiles());
    test::WriteTestFile(fUpdate->DirDownloaFiles(), QStringLiteral("zorUdari.exe"), "anterior");
    for (const auto& c : cases) {
        fServer.serve(fRepository.versionPath(), c.version);
        fServer.serve(fRepository.signaturePath(), fKey.sign(c.version.body));
        fServer.serve(fRepository.setupPath(), c.download);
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

// Whoever can answer in the repository's name (a plain HTTP server on the way, a
// mirror) can send a version file and a setup of their own, with its own sha256; only
// the maker's signature tells them apart.
TEST_F(UpdaterTest, AVersionFileWithoutTheMakersSignatureIsNotBelieved) {
    const QByteArray setup = "#!/bin/sh\necho ajeno\n";
    const QByteArray file = versionFile("1.0.5.0", setup);
    const test::SigningKey otherKey;
    const struct {
        const char* name;
        Response signature;
    } cases[] = {
        {"signed by another key", {200, otherKey.sign(file)}},
        {"signature of another version file", {200, fKey.sign(versionFile("1.0.4.13", setup))}},
        {"signature missing", {404, "no"}},
        {"signature empty", {200, ""}},
        {"signature cut short", {200, fKey.sign(file).left(63)}},
        {"signature with a byte more", {200, fKey.sign(file) + '\n'}},
        {"signature in hexadecimal", {200, fKey.sign(file).toHex()}},
    };
    for (const auto& c : cases) {
        fServer.serve(fRepository.versionPath(), file);
        fServer.serve(fRepository.signaturePath(), c.signature);
        fServer.serve(fRepository.setupPath(), setup);
        EXPECT_EQ(fUpdate->GetServerVersion(), QString()) << c.name;
        EXPECT_EQ(fUpdate->CheckUpdate(), tuNone) << c.name;
        EXPECT_FALSE(fUpdate->DownSetup()) << c.name;
        EXPECT_TRUE(fUpdate->LastFailure().contains(QStringLiteral("firma")))
            << c.name << ": " << fUpdate->LastFailure().toStdString();
        EXPECT_EQ(fServer.requests(fRepository.setupPath()), 0) << c.name;
        EXPECT_FALSE(QFileInfo::exists(fUpdate->DirDownloaFiles())) << c.name;
    }
    // The same files with the right signature are believed.
    publish(file, setup);
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
}

// The version file changed after it was signed, on the way or on the server.
TEST_F(UpdaterTest, AChangedVersionFileIsNotBelieved) {
    const QByteArray setup = "#!/bin/sh\necho original\n";
    const QByteArray signedFile = versionFile("1.0.5.0", setup);
    const QByteArray other = "#!/bin/sh\necho ajeno\n";
    const QByteArray changed[] = {
        versionFile("1.0.5.0", other),
        versionFile("9.0.0.0", setup),
        signedFile + "\n",
        QByteArray(signedFile).replace("<update>", "<update >"),
    };
    for (const QByteArray& file : changed) {
        fServer.serve(fRepository.versionPath(), file);
        fServer.serve(fRepository.signaturePath(), fKey.sign(signedFile));
        fServer.serve(fRepository.setupPath(), other);
        EXPECT_EQ(fUpdate->CheckUpdate(), tuNone) << file.constData();
        EXPECT_FALSE(fUpdate->DownSetup()) << file.constData();
        EXPECT_EQ(fServer.requests(fRepository.setupPath()), 0) << file.constData();
        EXPECT_FALSE(QFileInfo::exists(savedSetup())) << file.constData();
    }
}

// The version file re-read by the download must still be signed: one believed by the
// check does not vouch for a later one.
TEST_F(UpdaterTest, TheDownloadChecksTheSignatureAgain) {
    const QByteArray setup = "#!/bin/sh\necho bueno\n";
    publish(versionFile("1.0.5.0", setup), setup);
    ASSERT_EQ(fUpdate->CheckUpdate(), tuUpdate);
    const QByteArray other = "#!/bin/sh\necho ajeno\n";
    fServer.serve(fRepository.versionPath(), versionFile("1.0.5.0", other));
    fServer.serve(fRepository.setupPath(), other);
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_EQ(fServer.requests(fRepository.setupPath()), 0);
    EXPECT_FALSE(QFileInfo::exists(savedSetup()));
}

// The file names "uno" as the digest source but serves "dos", so the mismatch message itself is
// checked and nothing is saved.
TEST_F(UpdaterTest, TheWrongDigestIsNamedAsTheReason) {
    publish(versionFile("1.0.5.0", "uno"), "dos");
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_EQ(fUpdate->LastFailure(),
              QStringLiteral("El instalador descargado no coincide con su sha256"));
    EXPECT_FALSE(QFileInfo::exists(savedSetup()));
}

// The folder is created before the setup is requested. When that creation fails, nothing is
// fetched, and the message shows the path with native separators.
TEST_F(UpdaterTest, AnUnwritableDownloadFolderIsToldInSpanish) {
    publish(versionFile("1.0.5.0", "setup"), "setup");
    // A file where the folder should be.
    test::WriteTestFile(fFolder.path(), QStringLiteral("download-files"), "no soy una carpeta");
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_EQ(fUpdate->LastFailure(),
              QStringLiteral("No se puede crear la carpeta «%1»: ya existe un fichero con ese "
                             "nombre")
                  .arg(QDir::toNativeSeparators(fUpdate->DirDownloaFiles())));
    EXPECT_EQ(fServer.requests(fRepository.setupPath()), 0);
}

TEST_F(UpdaterTest, DownSetupCreatesTheDownloadFolder) {
    ASSERT_FALSE(QFileInfo::exists(fUpdate->DirDownloaFiles()));
    publish(versionFile("1.0.5.0", "setup"), "setup");
    EXPECT_TRUE(fUpdate->DownSetup());
    EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("setup"));
}

// The Beta parameter changes all three URLs, but the saved file keeps the setup base name
// zorUdari.exe.
TEST_F(UpdaterTest, AVariantDownloadsItsOwnFilesUnderTheSameSavedName) {
    fUpdate->SetParameter(QStringLiteral("Beta"));
    const QByteArray file = versionFile("1.0.5.0", "beta");
    fServer.serve(QStringLiteral("/repo/zorudari-beta.xml"), file);
    fServer.serve(QStringLiteral("/repo/zorudari-beta.xml.sig"), fKey.sign(file));
    fServer.serve(QStringLiteral("/repo/zorudari-beta.exe"), QByteArray("beta"));
    EXPECT_TRUE(fUpdate->DownSetup()) << fUpdate->LastFailure().toStdString();
    EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("beta"));
}

TEST_F(UpdaterTest, TheBuiltInKeyIsAnEd25519Key) {
    EXPECT_EQ(BuiltInUpdateKey().size(), kEd25519KeyBytes);
    const QByteArray pem =
        test::ReadTestFile(QStringLiteral(TABULIX_SOURCE_DIR "/update/UpdateKey.pem"));
    EXPECT_EQ(Ed25519KeyFromPem(pem), BuiltInUpdateKey());
    // A component that was not told otherwise believes it alone.
    const QByteArray file = versionFile("1.0.5.0", "x");
    TekUpdate update(*fConfig, kRunning, fFolder.path());
    update.SetRepository(fServer.url(QStringLiteral("repo")));
    update.SetVerBaseFileName(QStringLiteral("zorudari.xml"));
    publishVersion(file);
    EXPECT_EQ(update.CheckUpdate(), tuNone);
    EXPECT_THROW(Ed25519KeyFromPem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"),
                 Error);
}

// What the maker's script publishes is what the program takes.
TEST_F(UpdaterTest, TheSigningScriptsReleaseIsAccepted) {
    // Runs the signing script with bash, first to make a key pair and then to sign a release. Each
    // run may take up to 60 s and must exit with 0, and its stderr is printed on failure.
    QTemporaryDir maker;
    ASSERT_TRUE(maker.isValid());
    const QString script = QStringLiteral(TABULIX_SOURCE_DIR "/scripts/sign-update.sh");
    const QString privateKey = maker.filePath(QStringLiteral("clave.pem"));
    const QString publicKey = maker.filePath(QStringLiteral("publica.pem"));
    const QString release = maker.filePath(QStringLiteral("publicar"));
    const QByteArray setup = "#!/bin/sh\necho instalando\n";
    const QString setupFile = test::WriteTestFile(maker.path(), QStringLiteral("setup"), setup);
    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("bash"), QStringList{script} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    run({QStringLiteral("keygen"), privateKey, publicKey});
    run({QStringLiteral("sign"), privateKey, QStringLiteral("1.0.5.0"), setupFile, release});
    // The script must produce exactly the three names the component requests.
    EXPECT_EQ(test::FolderEntries(release),
              (QStringList{QStringLiteral("zorudari.exe"), QStringLiteral("zorudari.xml"),
                           QStringLiteral("zorudari.xml.sig")}));

    // The script's public key replaces the fixture key, so only the script's signature can make
    // the check pass.
    fUpdate->SetTrustedKey(Ed25519KeyFromPem(test::ReadTestFile(publicKey)));
    for (const QString& name : test::FolderEntries(release))
        fServer.serve(QStringLiteral("/repo/") + name,
                      test::ReadTestFile(QDir(release).filePath(name)));
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
    ASSERT_TRUE(fUpdate->DownSetup()) << fUpdate->LastFailure().toStdString();
    EXPECT_EQ(test::ReadTestFile(savedSetup()), setup);
}

namespace {

// The repository over HTTPS, with a certificate of the tests' own that the client
// trusts only while told to.
class UpdaterHttpsTest : public ::testing::Test {
protected:
    // The server gets the test certificate and RSA key from tests/support/tls. fDefault is taken
    // last, after the server's copy of the default configuration is built, so it holds the
    // client's untouched default.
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
        fRepository = std::make_unique<test::UpdateRepository>(*fServer, fKey);
        fConfig =
            std::make_unique<platform::TIniFile>(fFolder.filePath(QStringLiteral("Config.ini")));
        fUpdate = std::make_unique<TekUpdate>(*fConfig, kRunning, fFolder.path());
        fUpdate->SetVerBaseFileName(QStringLiteral("zorudari.xml"));
        fUpdate->SetSetupBaseFileName(QStringLiteral("zorUdari.exe"));
        fUpdate->SetRepository(fServer->url(QStringLiteral("repo")));
        fUpdate->SetTimeouts({5000, 5000}, {5000, 5000});
        fUpdate->SetTrustedKey(fKey.publicKey());
        fDefault = QSslConfiguration::defaultConfiguration();
    }
    // Restores the process-wide default, so trust added by trustTheServer does not carry over to
    // later tests.
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(fDefault); }

    // Adds the test certificate as a CA to Qt's process-wide default configuration. The two tests
    // below differ only in this call, and only the trusting one reaches the server.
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
    test::SigningKey fKey;
    std::unique_ptr<TestHttpServer> fServer;
    std::unique_ptr<test::UpdateRepository> fRepository;
    std::unique_ptr<platform::TIniFile> fConfig;
    std::unique_ptr<TekUpdate> fUpdate;
};

} // namespace

// The setup is requested twice: by the first download and by the one refused for the "otro"
// digest. A missing sha256 and a missing signature both fail before the setup is requested, and
// the earlier saved file is kept.
TEST_F(UpdaterHttpsTest, ATrustedServerStillNeedsTheSignatureAndTheDigest) {
    trustTheServer();
    fRepository->publish("1.0.5.0", "cifrado");
    EXPECT_EQ(fUpdate->CheckUpdate(), tuUpdate);
    ASSERT_TRUE(fUpdate->DownSetup()) << fUpdate->LastFailure().toStdString();
    EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("cifrado"));

    // The digest is checked over HTTPS as well, and required.
    fRepository->publishVersionFile(test::VersionFile("1.0.5.0", "otro"));
    EXPECT_FALSE(fUpdate->DownSetup());
    fRepository->publishVersionFile(versionFile("1.0.5.0"));
    EXPECT_FALSE(fUpdate->DownSetup());
    // So is the signature.
    fRepository->publish("1.0.5.0", "cifrado");
    fServer->serve(fRepository->signaturePath(), {404, "no"});
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_EQ(test::ReadTestFile(savedSetup()), QByteArray("cifrado"));
    // The first download, and the one refused for its digest.
    EXPECT_EQ(fServer->requests(fRepository->setupPath()), 2);
}

// With the certificate untrusted, the check gives tuNone and the download fails. The setup is
// never requested and nothing is saved.
TEST_F(UpdaterHttpsTest, AnUntrustedServerIsNotAsked) {
    fRepository->publish("1.0.5.0", "setup");
    EXPECT_EQ(fUpdate->CheckUpdate(), tuNone);
    EXPECT_FALSE(fUpdate->DownSetup());
    EXPECT_FALSE(QFileInfo::exists(savedSetup()));
    EXPECT_EQ(fServer->requests(fRepository->setupPath()), 0);
}

// CreateAppUpdate takes the program's config, directory and running version. It builds the
// component with the default repository path for this program, the zorudari file names, an empty
// parameter and a download folder under the program's directory.
TEST(CreateAppUpdate, MakesTheProgramsComponent) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    tSoftware program;
    program.Config =
        std::make_unique<platform::TIniFile>(folder.filePath(QStringLiteral("Config.ini")));
    program.Directory = folder.path() + QLatin1Char('/');
    program.VerFull = kRunning;

    std::unique_ptr<TekUpdate> update = CreateAppUpdate(program);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->Repository(),
              QStringLiteral("https://www.morvasen.example/descargas/tools/Tabulix/"));
    EXPECT_EQ(update->VersionFileUrl(),
              QStringLiteral("https://www.morvasen.example/descargas/tools/Tabulix/zorudari.xml"));
    EXPECT_EQ(
        update->SignatureUrl(),
        QStringLiteral("https://www.morvasen.example/descargas/tools/Tabulix/zorudari.xml.sig"));
    EXPECT_EQ(update->SetupUrl(),
              QStringLiteral("https://www.morvasen.example/descargas/tools/Tabulix/zorudari.exe"));
    EXPECT_EQ(update->SetupBaseFileName(), QStringLiteral("zorUdari.exe"));
    EXPECT_EQ(update->Parameter(), QString());
    EXPECT_EQ(update->DirDownloaFiles(), program.Directory + QStringLiteral("download-files/"));

    // A configured repository without a trailing slash still yields a proper URL, because the
    // slash is added.
    program.Config->WriteString(QStringLiteral("Config"), QStringLiteral("UpdateRepository"),
                                QStringLiteral("https://espejo.example/tabulix"));
    update = CreateAppUpdate(program);
    EXPECT_EQ(update->VersionFileUrl(),
              QStringLiteral("https://espejo.example/tabulix/zorudari.xml"));
}
