#include "update/Updater.h"

#include "environment/ekEntornoFunc.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/PendingFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace tabulix {
namespace {

const QString kComponentRepository = QStringLiteral("http://www.morvasen.example/descargas/");
// A version file is a few lines; anything far larger is not one.
constexpr qint64 kMaximumVersionFileBytes = 64 * 1024;

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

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
    const int number = wholeNumber.match(piece).hasMatch() ? piece.toInt(&ok) : 0;
    if (!ok)
        throw Error(QStringLiteral("La versión «%1» no es válida: «%2» no es un número entero")
                        .arg(version.trimmed(), piece));
    return number;
}

QStringList fourPieces(const QString& version) {
    const QStringList pieces = versionPieces(version);
    if (pieces.size() < 4)
        throw Error(QStringLiteral("La versión «%1» no tiene cuatro números separados por puntos")
                        .arg(version.trimmed()));
    return pieces;
}

} // namespace

tUpdateType CompareVersions(const QString& server, const QString& local) {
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
                     QString programFolder)
    : fVerBaseFileName(QStringLiteral("innsetup.xml")),
      fSetupBaseFileName(QStringLiteral("innsetup.exe")),
      fDirDownloadFiles(QStringLiteral("download-files")),
      fRepository(config.ReadString(QStringLiteral("Config"), QStringLiteral("UpdateRepository"),
                                    kComponentRepository)),
      fRunningVersion(std::move(runningVersion)), fProgramFolder(std::move(programFolder)) {
    fidHTTP.SetEvents(this);
}

QString TekUpdate::RemoteName(const QString& baseName) const {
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

QString TekUpdate::SetupUrl() const {
    return URLPath(fRepository) + RemoteName(fSetupBaseFileName);
}

QString TekUpdate::DirDownloaFiles() const {
    return AddBackslash(AddBackslash(fProgramFolder) + fDirDownloadFiles);
}

QString TekUpdate::ReadVersionFile() {
    fShowDownProgress = false;
    return fidHTTP.GetText(QUrl(VersionFileUrl()), kMaximumVersionFileBytes, QEventLoop::AllEvents);
}

QString TekUpdate::GetServerVersion() {
    try {
        fVerTarget = TagValue(QStringLiteral("version"), ReadVersionFile());
        return fVerTarget;
    } catch (const std::exception&) {
        // No connection, no file, no answer: the check reports nothing to the user.
        return QString();
    }
}

tUpdateType TekUpdate::CheckUpdate() {
    GetServerVersion();
    return CompareVersions(fVerTarget, fRunningVersion);
}

// The digest that the version file announces for the setup, read again now so that
// it belongs to the setup the repository holds at this moment; empty when the file
// has none. Throws when it cannot be read or the element holds no SHA-256.
QString TekUpdate::ExpectedSetupDigest() {
    const QString digest = TagValue(QStringLiteral("sha256"), ReadVersionFile()).trimmed();
    static const QRegularExpression sha256Hex(QStringLiteral("^[0-9A-F]{64}$"));
    if (!digest.isEmpty() && !sha256Hex.match(digest).hasMatch())
        throw Error(
            QStringLiteral("El fichero de versión no trae un sha256 válido: «%1»").arg(digest));
    return digest.toLower();
}

void TekUpdate::SaveSetup(const QString& expectedDigest) {
    const QUrl url(SetupUrl());
    if (expectedDigest.isEmpty() && url.scheme().toLower() != QLatin1String("https"))
        throw Error(QStringLiteral("El fichero de versión no trae el sha256 del instalador, "
                                   "necesario para descargarlo sin cifrar desde «%1»")
                        .arg(url.toDisplayString()));

    const QString folder = DirDownloaFiles();
    QDir().mkpath(folder);
    const QString destination = folder + fSetupBaseFileName;
    platform::PendingFile pending(destination);
    QFile file;
    if (!file.open(pending.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw Error(QStringLiteral("No se puede escribir en «%1»: %2")
                        .arg(QDir::toNativeSeparators(destination), file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto writePiece = [&](const QByteArray& piece) {
        if (file.write(piece) != piece.size())
            throw Error(QStringLiteral("No se puede escribir en «%1»: %2")
                            .arg(QDir::toNativeSeparators(destination), file.errorString()));
        hash.addData(piece);
    };
    fShowDownProgress = true;
    const qint64 size = fidHTTP.Get(url, writePiece, QEventLoop::AllEvents);
    if (!file.flush())
        throw Error(QStringLiteral("No se puede escribir en «%1»: %2")
                        .arg(QDir::toNativeSeparators(destination), file.errorString()));
    file.close();
    if (size == 0)
        throw Error(QStringLiteral("El instalador de «%1» está vacío").arg(url.toDisplayString()));
    if (!expectedDigest.isEmpty() && QString::fromLatin1(hash.result().toHex()) != expectedDigest)
        throw Error(QStringLiteral("El instalador descargado no coincide con su sha256"));
    // The runner starts it; a download keeps no execute bit of its own.
    struct stat status {};
    if (::fstat(pending.descriptor(), &status) != 0 ||
        ::fchmod(pending.descriptor(), (status.st_mode & 07777) | S_IXUSR) != 0)
        throw Error(QStringLiteral("No se puede marcar «%1» como ejecutable")
                        .arg(QDir::toNativeSeparators(destination)));
    pending.commit();
}

bool TekUpdate::DownSetup() {
    if (fDownloading) {
        fLastFailure = QStringLiteral("Ya hay una descarga en curso");
        return false;
    }
    fDownloading = true;
    fLastFailure.clear();
    bool saved = false;
    try {
        SaveSetup(ExpectedSetupDigest());
        saved = true;
    } catch (const Error& error) {
        fLastFailure = error.message();
    } catch (const std::exception& error) {
        fLastFailure = QString::fromLocal8Bit(error.what());
    }
    fDownloading = false;
    return saved;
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
    if (fProgressWindow)
        fProgressWindow->CloseForm();
}

} // namespace tabulix
