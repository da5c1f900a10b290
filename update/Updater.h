#pragma once

#include "update/HttpClient.h"

#include <QString>

namespace tabulix {

namespace platform {
class TIniFile;
}

// The result of a version check.
enum tUpdateType {
    tuNone,      // equal versions, or one of them blank
    tuUpdate,    // the repository's version is newer than the running one
    tuDownGrade, // the repository's version is older
};

// Compares two four-part versions ("1.0.4.12") number by number; pieces after the
// fourth are not looked at. A piece ends at "." or a line break, blanks and line
// breaks at its start are skipped, empty pieces are dropped. Throws tabulix::Error
// when a text that is not blank has fewer than four pieces or a piece that is no
// whole number.
tUpdateType CompareVersions(const QString& server, const QString& local);

// The maker's download folder, the component's own repository, and in it the program's.
extern const QString kComponentRepository;
extern const QString kDefaultUpdateRepository;

// The download progress window, as the update component sees it. The window itself
// lives on the widgets side (fUpdaterProgress).
class TransferProgress {
public:
    virtual ~TransferProgress() = default;
    // Shows the window with the gauge at 0 of maximum (not a positive number when the
    // size is unknown).
    virtual void ShowFrom(qint64 maximum) = 0;
    virtual void Process(qint64 value) = 0;
    virtual void CloseForm() = 0;
};

// Knows the program's update repository on the web: reads its version file, compares
// the version it announces with the running one, and downloads the setup program.
//
// Repository layout: base URL (URLPath of Repository) + remote name, where the remote
// name is the base name's stem, "-" + Parameter in lower case when Parameter is not
// blank, and the base name's extension, all in lower case. The version file's first
// "version" element holds the version and its "sha256" element the setup's SHA-256
// in hexadecimal, which a download must match. Beside it lies its remote name +
// ".sig", the Ed25519 signature of the version file's exact bytes by the trusted key:
// a version file without a valid one is not believed, whatever the transport.
class TekUpdate : private TransferEvents {
public:
    // The component's own defaults; the repository is read from config's section
    // "Config", key "UpdateRepository", defaultRepository when it names none. The trusted
    // key is the built-in one.
    TekUpdate(const platform::TIniFile& config, QString runningVersion, QString programFolder,
              const QString& defaultRepository = kComponentRepository);

    const QString& Repository() const { return fRepository; }
    void SetRepository(const QString& value) { fRepository = value; }
    const QString& Parameter() const { return fParameter; }
    void SetParameter(const QString& value) { fParameter = value; }
    const QString& VerBaseFileName() const { return fVerBaseFileName; }
    void SetVerBaseFileName(const QString& value) { fVerBaseFileName = value; }
    const QString& SetupBaseFileName() const { return fSetupBaseFileName; }
    void SetSetupBaseFileName(const QString& value) { fSetupBaseFileName = value; }

    QString VersionFileUrl() const;
    QString SignatureUrl() const;
    QString SetupUrl() const;
    // The program's folder + "download-files/".
    QString DirDownloaFiles() const;

    // The repository's version text, as found in its version file (upper-cased, not
    // trimmed); empty when the file cannot be read or is not validly signed. Never
    // throws. The user's input is served while the file is fetched.
    QString GetServerVersion();
    // Compares the last version text read with the running version; throws as
    // CompareVersions does.
    tUpdateType CheckUpdate();
    // Downloads the setup into DirDownloaFiles() under SetupBaseFileName(), after
    // reading the version file and its signature again: nothing is fetched unless the
    // signature is valid and the file names the setup's sha256. The bytes go to a
    // temporary file, which replaces the saved one only once complete and matching
    // that sha256; on any failure nothing is saved and false is returned (the reason,
    // in Spanish, is kept in LastFailure()). Never throws.
    bool DownSetup();
    const QString& LastFailure() const { return fLastFailure; }
    // True while DownSetup runs; a second DownSetup meanwhile returns false.
    bool Downloading() const { return fDownloading; }

    // Ends a running check or download, which then fails.
    void Abort() { fidHTTP.Abort(); }

    // Not owned; nullptr: no progress window.
    void SetProgressWindow(TransferProgress* window) { fProgressWindow = window; }
    // The limits of the requests for the version file and its signature, and of the
    // setup's download (by default 30 seconds and 10 minutes in all).
    void SetTimeouts(HttpTimeouts versionFile, HttpTimeouts setup) {
        fVersionTimeouts = versionFile;
        fSetupTimeouts = setup;
    }
    // The Ed25519 public key (32 raw bytes) whose signatures are believed instead of
    // the built-in one; for tests with a key of their own.
    void SetTrustedKey(const QByteArray& publicKey) { fTrustedKey = publicKey; }

private:
    QString RemoteName(const QString& baseName) const;
    QString ReadSignedVersionFile();
    QString ExpectedSetupDigest();
    void SaveSetup(const QString& expectedDigest);

    void WorkBegin(qint64 total) override;
    void Work(qint64 count) override;
    void WorkEnd() override;

    QString fVerBaseFileName;
    QString fSetupBaseFileName;
    QString fDirDownloadFiles;
    THttpClient fidHTTP;
    QString fRepository;
    QString fParameter;
    QString fVerTarget;
    bool fShowDownProgress = false;

    QString fRunningVersion;
    QString fProgramFolder;
    TransferProgress* fProgressWindow = nullptr;
    QByteArray fTrustedKey;
    HttpTimeouts fVersionTimeouts;
    HttpTimeouts fSetupTimeouts{.totalMs = 10 * 60 * 1000};
    QString fLastFailure;
    bool fDownloading = false;
};

} // namespace tabulix
