#include "platform/SpecialFolders.h"

#include "platform/NativeFile.h"

#include <QDir>

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace tabulix::platform {
namespace {

// The shell's path of a known folder, with "/" separators and no trailing one; empty
// when the shell has none (a folder redirected to nowhere, a profile without it).
QString knownFolderPath(REFKNOWNFOLDERID folder) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(folder, KF_FLAG_DEFAULT, nullptr, &path);
    QString text;
    if (SUCCEEDED(result) && path != nullptr)
        text = QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(path)));
    CoTaskMemFree(path); // also when the call failed, as the shell asks
    return text;
}

} // namespace

QString SpecialFolderPath(int csidl) {
    switch (csidl) {
    case sfProfile:
        return knownFolderPath(FOLDERID_Profile);
    case sfDesktop:
        return knownFolderPath(FOLDERID_Desktop);
    case sfDocuments:
        return knownFolderPath(FOLDERID_Documents);
    case sfMusic:
        return knownFolderPath(FOLDERID_Music);
    case sfVideos:
        return knownFolderPath(FOLDERID_Videos);
    case sfPictures:
        return knownFolderPath(FOLDERID_Pictures);
    default:
        return QString();
    }
}

bool IsWritableFolder(const QString& folder) {
    // The folder's access lists decide, not its read-only attribute (which Windows sets on
    // folders that are perfectly writable): the file layer asks by making a file there.
    return FolderWriteRefusal(QDir(folder).absolutePath()) == 0;
}

bool IsSystemPackageFolder(const QString&) {
    return false;
}

QString UserDataFolder(const QString& maker, const QString& product) {
    QString profile = SpecialFolderPath(sfProfile);
    if (profile.isEmpty())
        profile = QDir::homePath(); // USERPROFILE, which Qt reads in the same way
    return profile + u'/' + maker + u'/' + product;
}

QString UserConfigFolder(const QString& maker, const QString& product) {
    return knownFolderPath(FOLDERID_RoamingAppData) + u'/' + maker + u'/' + product;
}

} // namespace tabulix::platform
