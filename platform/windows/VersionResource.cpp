/*
 * Reads one named string from a file's version resource: the resource is sized, loaded whole into
 * a buffer, its first translation names the string table, and the entry there is copied out. An
 * empty result means no resource could be read, while true with no text means the resource was
 * read but lacks a translation or the entry.
 */
#include "platform/VersionResource.h"

#include "platform/windows/Win32Support.h"

#include <vector>

#include <windows.h>

namespace tabulix::platform {

VersionEntry ReadVersionEntry(const QString& filePath, const QString& name) {
    const std::wstring native = WidePath(filePath);
    const wchar_t* path = native.c_str();
    DWORD ignored = 0;
    // Zero means the file has no version resource or cannot be read; the second argument is not
    // used afterwards.
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0)
        return {};
    std::vector<char> resource(size);
    if (!GetFileVersionInfoW(path, 0, size, resource.data()))
        return {};

    // The first language and code page of the translation table name the string table.
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* pointer = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &pointer, &length) ||
        length < sizeof(Translation))
        return {true, std::nullopt};
    const auto* first = static_cast<const Translation*>(pointer);
    // Language then code page, each as four upper-case hex digits: language 0x0409 with code page
    // 0x04B0 gives 040904B0.
    const QString table = QStringLiteral("%1%2")
                              .arg(first->language, 4, 16, QLatin1Char('0'))
                              .arg(first->codePage, 4, 16, QLatin1Char('0'))
                              .toUpper();
    const QString entry = QStringLiteral("\\StringFileInfo\\") + table + u'\\' + name;
    if (!VerQueryValueW(resource.data(), reinterpret_cast<const wchar_t*>(entry.utf16()), &pointer,
                        &length) ||
        pointer == nullptr)
        return {true, std::nullopt};
    // length counts characters, the terminating zero among them; the text ends at the first.
    const auto* text = static_cast<const wchar_t*>(pointer);
    qsizetype characters = 0;
    // Stops at the first zero inside length, so a counted terminator never reaches the QString.
    while (characters < qsizetype(length) && text[characters] != L'\0')
        ++characters;
    return {true, QString::fromWCharArray(text, characters)};
}

} // namespace tabulix::platform
