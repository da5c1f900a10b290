/*
 * Reads machine and system facts from small text files and from Qt's system information. Each file
 * reader walks its list in order and stops at the first file it can use. Nothing here throws: a
 * fact that cannot be found is an empty string or zeros.
 */
#include "platform/SystemFacts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

namespace tabulix::platform {
namespace {

// Facts files are tiny; a bigger one is not what we are looking for.
constexpr qint64 kMaxFactsFileBytes = 64 * 1024;

// Reads at most kMaxFactsFileBytes; a longer file is cut rather than rejected. False only when the
// file cannot be opened.
bool readSmallFile(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.read(kMaxFactsFileBytes));
    return true;
}

// A value of os-release: shell-like, optionally in double or single quotes.
QString unquote(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        // Strips the matching quotes and then drops every backslash, so an escaped character keeps
        // only itself: "a\"b" becomes a"b. An unquoted value keeps its backslashes.
        value = value.mid(1, value.size() - 2);
        value.remove(QLatin1Char('\\'));
    }
    return value;
}

} // namespace

QString ReadMachineId(const QStringList& files) {
    for (const QString& path : files) {
        QString text;
        if (readSmallFile(path, text)) {
            // Only the first line counts. A readable file whose first line is blank lets the loop
            // go on to the next file.
            const QString id = text.section(QLatin1Char('\n'), 0, 0).trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return QString();
}

QString ReadOsProductId(const QStringList& files) {
    for (const QString& path : files) {
        QString text;
        if (!readSmallFile(path, text))
            continue;
        QString id;
        QString versionId;
        // Keys are matched at the very start of a line, so "VERSION_ID=" never counts as "ID="; a
        // key that repeats keeps its last value.
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("ID=")))
                id = unquote(line.mid(3));
            else if (line.startsWith(QStringLiteral("VERSION_ID=")))
                versionId = unquote(line.mid(11));
        }
        if (id.isEmpty())
            return QString();
        return versionId.isEmpty() ? id : id + QLatin1Char('-') + versionId;
    }
    return QString();
}

KernelVersion ParseKernelRelease(const QString& release) {
    // Anchored at the start, with minor and build optional. A group that does not take part
    // captures an empty string, and toInt makes it 0: "5.15" gives 5, 15, 0, and a release not
    // starting with a digit gives all zeros.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(release.trimmed());
    KernelVersion version;
    if (match.hasMatch()) {
        version.major = match.captured(1).toInt();
        version.minor = match.captured(2).toInt();
        version.build = match.captured(3).toInt();
    }
    return version;
}

KernelVersion RunningKernelVersion() {
    return ParseKernelRelease(QSysInfo::kernelVersion());
}

bool IsOperatingSystem64Bit() {
    // A 64-bit build answers at once; otherwise the CPU architecture's name must contain "64", as
    // "x86_64" or "arm64" do.
    return QSysInfo::WordSize == 64 ||
           QSysInfo::currentCpuArchitecture().contains(QStringLiteral("64"));
}

} // namespace tabulix::platform
