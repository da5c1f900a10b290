/*
 * Checks for and downloads program updates. The version file is fetched together with its detached
 * signature and is believed only when VerifyEd25519 accepts it under the trusted key. Its version
 * tag is compared piece by piece with the running version, and its sha256 tag gates the setup
 * download. The setup is streamed into a PendingFile while being hashed, and it is committed only
 * after the size, digest and execute-bit steps succeed. fShowDownProgress, set before each
 * request, decides whether the HTTP client's progress callbacks reach the progress window, and
 * fDownloading refuses a second DownSetup.
 */
#include "update/Updater.h"

#include "environment/ekEntornoFunc.h"
#include "platform/BusyGuard.h"
#include "platform/Error.h"
#include "platform/FileWrite.h"
#include "platform/IniFile.h"
#include "platform/PendingFile.h"
#include "platform/SpanishText.h"
#include "update/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

namespace tabulix {

const QString kComponentRepository = QStringLiteral("https://www.morvasen.example/descargas/");
const QString kDefaultUpdateRepository = kComponentRepository + QStringLiteral("tools/Tabulix/");

namespace {

// A version file is a few lines; anything far larger is not one.
constexpr qint64 kMaximumVersionFileBytes = 64 * 1024;
// A signature is 64 bytes; a little room so a wrong size is told as a bad signature.
constexpr qint64 kMaximumSignatureBytes = 1024;

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void failWriting(const QString& path, int error) {
    throw Error(QStringLiteral("No se puede escribir en «%1»: %2")
                    .arg(nativePath(path), platform::SystemErrorText(error)));
}

// The download folder below the program's folder, made when missing.
void makeFolder(const QString& folder) {
    const int error = platform::MakeFolder(folder);
    // EEXIST is accepted only when the existing path is a folder; a plain file with that name
    // still fails.
    if (error == 0 || (error == EEXIST && QFileInfo(folder).isDir()))
        return;
    throw Error(QStringLiteral("No se puede crear la carpeta «%1»: %2")
                    .arg(nativePath(folder), platform::SystemErrorText(error)));
}

void writeAll(int descriptor, const QByteArray& piece, const QString& path) {
    if (const int error = platform::WriteWhole(descriptor, piece.constData(), size_t(piece.size())))
        failWriting(path, error);
}

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Worked example: " 1. 2..3\r\n4" gives [1, 2, 3, 4], because leading blanks are skipped and the
// empty pieces between ".." and "\r\n" are dropped. A blank after the digits, as in "1 .0.0.0",
// stays in the piece, so versionNumber rejects it.
QStringList versionPieces(const QString& version) {
    QStringList pieces;
    QString piece;
    const auto endPiece = [&] {
        if (!piece.isEmpty())
            pieces.append(piece);
        piece.clear();
    };
    for (const QChar c : version) {
        if (c == QLatin1Char('.') || isLineBreak(c))
            endPiece();
        else if (!piece.isEmpty() || (c != QLatin1Char(' ')))
            piece += c;
    }
    endPiece();
    return pieces;
}

int versionNumber(const QString& version, const QString& piece) {
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    // The pattern admits only an optional sign and digits. toInt still leaves ok false for values
    // beyond int, so "99999999999" throws as well.
    const int number = wholeNumber.match(piece).hasMatch() ? piece.toInt(&ok) : 0;
    if (!ok)
        throw Error(QStringLiteral("La versión «%1» no es válida: «%2» no es un número entero")
                        .arg(version.trimmed(), piece));
    return number;
}

QStringList fourPieces(const QString& version) {
    const QStringList pieces = versionPieces(version);
    // Only a minimum is enforced: "1.2.3.4.5" passes, and its fifth piece is never read.
    if (pieces.size() < 4)
        throw Error(QStringLiteral("La versión «%1» no tiene cuatro números separados por puntos")
                        .arg(version.trimmed()));
    return pieces;
}

} // namespace

tUpdateType CompareVersions(const QString& server, const QString& local) {
    // A blank text on either side gives tuNone before any parsing, so the empty result of a failed
    // server read never throws here.
    if (server.trimmed().isEmpty() || local.trimmed().isEmpty())
        return tuNone;
    const QStringList serverPieces = fourPieces(server);
    const QStringList localPieces = fourPieces(local);
    for (int i = 0; i < 4; ++i) {
        const int serverNumber = versionNumber(server, serverPieces[i]);
        const int localNumber = versionNumber(local, localPieces[i]);
        if (serverNumber > localNumber)
            return tuUpdate;
        if (serverNumber < localNumber)
            return tuDownGrade;
    }
    return tuNone;
}

TekUpdate::TekUpdate(const platform::TIniFile& config, QString runningVersion,
                     QString programFolder, const QString& defaultRepository)
    : fVerBaseFileName(QStringLiteral("innsetup.xml")),
      fSetupBaseFileName(QStringLiteral("innsetup.exe")),
      fDirDownloadFiles(QStringLiteral("download-files")),
      fRepository(config.ReadString(QStringLiteral("Config"), QStringLiteral("UpdateRepository"),
                                    defaultRepository)),
      fRunningVersion(std::move(runningVersion)), fProgramFolder(std::move(programFolder)),
      fTrustedKey(BuiltInUpdateKey()) {
    // This hands the client's WorkBegin, Work and WorkEnd callbacks to the overrides at the end of
    // this file.
    fidHTTP.SetEvents(this);
}

QString TekUpdate::RemoteName(const QString& baseName) const {
    // Worked example: with Parameter "Beta", "innsetup.xml" becomes "innsetup-beta.xml". A name
    // with no dot gets the suffix at its end. lastIndexOf makes only the final dot start the
    // extension.
    const QString suffix =
        fParameter.trimmed().isEmpty() ? QString() : QLatin1Char('-') + fParameter.toLower();
    const qsizetype dot = baseName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? baseName : baseName.left(dot);
    const QString extension = dot < 0 ? QString() : baseName.mid(dot);
    return (stem + suffix + extension).toLower();
}

QString TekUpdate::VersionFileUrl() const {
    return URLPath(fRepository) + RemoteName(fVerBaseFileName);
}

QString TekUpdate::SignatureUrl() const {
    return VersionFileUrl() + QStringLiteral(".sig");
}

QString TekUpdate::SetupUrl() const {
    return URLPath(fRepository) + RemoteName(fSetupBaseFileName);
}

QString TekUpdate::DirDownloaFiles() const {
    // AddBackslash is applied both before and after joining, so the result always ends in a
    // separator, ready for a file name to be appended.
    return AddBackslash(AddBackslash(fProgramFolder) + fDirDownloadFiles);
}

// The version file, once its signature has been checked. Throws when either cannot be
// read or the signature is not the trusted key's over these very bytes.
QString TekUpdate::ReadSignedVersionFile() {
    // Version-file and signature requests never move the progress gauge.
    fShowDownProgress = false;
    fidHTTP.SetTimeouts(fVersionTimeouts);
    const QByteArray file =
        fidHTTP.GetBytes(QUrl(VersionFileUrl()), kMaximumVersionFileBytes, QEventLoop::AllEvents);
    QByteArray signature;
    try {
        // A failed signature fetch is rewrapped so the message says which of the two requests
        // failed.
        signature =
            fidHTTP.GetBytes(QUrl(SignatureUrl()), kMaximumSignatureBytes, QEventLoop::AllEvents);
    } catch (const Error& error) {
        throw Error(QStringLiteral("No se puede leer la firma del fichero de versión (%1)")
                        .arg(error.message()));
    }
    // The check runs over the exact downloaded bytes before any decoding, so the text parsed
    // afterwards is exactly the text that was signed.
    if (!VerifyEd25519(fTrustedKey, file, signature))
        throw Error(QStringLiteral("La firma del fichero de versión «%1» no es válida: la "
                                   "actualización no procede del autor del programa")
                        .arg(QUrl(VersionFileUrl()).toDisplayString(QUrl::RemoveUserInfo)));
    return QString::fromUtf8(file);
}

QString TekUpdate::GetServerVersion() {
    try {
        // fVerTarget is assigned only after both the read and TagValue succeed. On a failure it
        // keeps its earlier value.
        fVerTarget = TagValue(QStringLiteral("version"), ReadSignedVersionFile());
        return fVerTarget;
    } catch (const std::exception&) {
        // No connection, no file, no answer, no valid signature: the check reports
        // nothing to the user.
        return QString();
    }
}

tUpdateType TekUpdate::CheckUpdate() {
    // The comparison uses whatever fVerTarget holds afterwards: the new version, or its earlier
    // value after a failed read (empty before any success, which gives tuNone).
    GetServerVersion();
    return CompareVersions(fVerTarget, fRunningVersion);
}

// The digest that the signed version file announces for the setup, read again now so
// that it belongs to the setup the repository holds at this moment. Throws when the
// file cannot be read or believed, or names no SHA-256.
QString TekUpdate::ExpectedSetupDigest() {
    const QString digest =
        TagValue(QStringLiteral("sha256"), ReadSignedVersionFile()).trimmed().toLower();
    if (digest.isEmpty())
        throw Error(QStringLiteral("El fichero de versión no trae el sha256 del instalador"));
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!sha256Hex.match(digest).hasMatch())
        throw Error(
            QStringLiteral("El fichero de versión no trae un sha256 válido: «%1»").arg(digest));
    return digest;
}

void TekUpdate::SaveSetup(const QString& expectedDigest) {
    const QUrl url(SetupUrl());
    const QString folder = DirDownloaFiles();
    makeFolder(folder);
    const QString destination = folder + fSetupBaseFileName;
    // Until commit() is reached, the downloaded bytes do not stand at the destination.
    platform::PendingFile pending(destination);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each piece is written and then hashed, so the digest covers exactly the bytes that went to
    // the file.
    const auto writePiece = [&](const QByteArray& piece) {
        writeAll(pending.descriptor(), piece, destination);
        hash.addData(piece);
    };
    fShowDownProgress = true;
    fidHTTP.SetTimeouts(fSetupTimeouts);
    // AllEvents keeps the user interface responsive during the download, which is why DownSetup
    // guards against being re-entered.
    const qint64 size = fidHTTP.Get(url, writePiece, QEventLoop::AllEvents);
    if (size == 0)
        throw Error(QStringLiteral("El instalador de «%1» está vacío").arg(url.toDisplayString()));
    // toHex yields lower-case digits, which matches the lower-cased expected digest.
    if (QString::fromLatin1(hash.result().toHex()) != expectedDigest)
        throw Error(QStringLiteral("El instalador descargado no coincide con su sha256"));
    // The runner starts it; a download keeps no execute bit of its own.
    if (const int error = platform::AllowOwnerToRun(pending.descriptor()))
        throw Error(QStringLiteral("No se puede marcar «%1» como ejecutable: %2")
                        .arg(nativePath(destination), platform::SystemErrorText(error)));
    // Committing comes last, so a digest mismatch or a failed chmod never replaces the saved
    // setup.
    pending.commit();
}

bool TekUpdate::DownSetup() {
    // Requests process all events, so user input can call DownSetup again while a download is
    // under way.
    if (fDownloading) {
        fLastFailure = QStringLiteral("Ya hay una descarga en curso");
        return false;
    }
    const platform::BusyGuard downloading(fDownloading);
    fLastFailure.clear();
    try {
        // ExpectedSetupDigest runs first. A bad signature or a missing sha256 throws before any
        // setup byte is requested.
        SaveSetup(ExpectedSetupDigest());
        return true;
    } catch (const Error& error) {
        fLastFailure = error.message();
    } catch (const std::exception& error) {
        fLastFailure = QString::fromLocal8Bit(error.what());
    }
    return false;
}

void TekUpdate::WorkBegin(qint64 total) {
    if (fShowDownProgress && fProgressWindow)
        fProgressWindow->ShowFrom(total);
}

void TekUpdate::Work(qint64 count) {
    if (fShowDownProgress && fProgressWindow)
        fProgressWindow->Process(count);
}

void TekUpdate::WorkEnd() {
    // Unlike the other two callbacks, this one ignores fShowDownProgress. The end of a version
    // request also closes the window if it is open.
    if (fProgressWindow)
        fProgressWindow->CloseForm();
}

} // namespace tabulix
