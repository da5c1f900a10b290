/*
 * Wraps platform services and the program's text rules as free functions: message boxes, INI reads
 * and writes, version entries, special folders, machine facts, program starts, mailto addresses,
 * numeric key filters and variant-to-number conversion. Many functions hand the work to the
 * platform layer and add only the program's own texts and errors, which are thrown as
 * tabulix::Error. INI access depends on InitEntorno having created Software.Config and
 * Software.Settings first. The number helpers all take separators from the default QLocale, so
 * VariantText, VariantToFloat and VariantToInt agree on how a number is written and read back.
 */
#include "environment/ekEntornoFunc.h"

#include "environment/ekEntornoVar.h"
#include "platform/Error.h"
#include "platform/MessageBoxes.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemFacts.h"
#include "platform/VersionResource.h"
#include "xlsx/ColumnLetters.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QUrl>
#include <cmath>

namespace tabulix {
namespace {

// Picks the INI file behind Software.Settings or Software.Config; a null pointer, as before
// InitEntorno has made it, throws instead of being dereferenced.
platform::TIniFile& iniFile(bool fromSettings) {
    const auto& file = fromSettings ? Software.Settings : Software.Config;
    if (!file)
        throw Error(QStringLiteral("El fichero de configuración no está abierto"));
    return *file;
}

// Removes the n-th "." and all after it, looking from the first to the next-to-last
// character; with fewer dots the text stays whole.
QString cutAfterNumber(const QString& text, int numbers) {
    int dots = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('.') && ++dots == numbers)
            return text.left(i);
    return text;
}

// Only the ten ASCII digits, unlike QChar::isDigit, which also accepts digits of other scripts.
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The text a variant shows the user: numbers with the locale's decimal separator
// and without grouping, so that it reads back through the locale.
QString variantText(const QVariant& value) {
    // Only double and float are reformatted; every other type, ints and strings included, goes
    // through QVariant::toString.
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // FloatingPointShortest gives the fewest digits that read back to the same double, so
        // 1234.5 in a Spanish locale becomes "1234,5".
        return locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return value.toString();
}

// Each item is trimmed and blank ones are dropped before joining, so {" a@x ", "", "b@y"} gives
// "a@x,b@y".
QString joinAddresses(const QStringList& items) {
    QStringList kept;
    for (const QString& item : items)
        if (!item.trimmed().isEmpty())
            kept.append(item.trimmed());
    return kept.join(QLatin1Char(','));
}

QString mailtoEncoded(const QString& text) {
    // Encodes the UTF-8 bytes and leaves unreserved characters plus "@" and "," as they are, so a
    // space becomes %20 and addresses stay readable.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("@,")));
}

// Every kind of line break as CR LF, the line break of mail bodies.
QString withMailLineBreaks(QString text) {
    // CR LF is first folded to LF so that the last step does not double it: "a\r\nb\rc\n" ends as
    // "a\r\nb\r\nc\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// The two key paths that ReadRegistryString answers itself, compared without letter case.
const QString kProductIdKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
const QString kCryptographyKey = QStringLiteral("Software\\Microsoft\\Cryptography");

} // namespace

bool AskYesNo(const QString& text) {
    return platform::CurrentMessagePresenter().askYesNo(QStringLiteral("Consulta"), text);
}

void ShowError(const QString& text) {
    platform::CurrentMessagePresenter().showError(QStringLiteral("Error"), text);
}

QString ReadIniString(const QString& section, const QString& key, const QString& def,
                      bool fromSettings) {
    return iniFile(fromSettings).ReadString(section, key, def);
}

QString WriteIniString(const QString& section, const QString& key, const QString& value,
                       bool fromSettings) {
    iniFile(fromSettings).WriteString(section, key, value);
    return value;
}

QString ReadVersionString(const QString& entryName, const QString& filePath) {
    QString entry = entryName;
    int keptNumbers = 0;
    // The two derived names read FileVersion and keep its first 2 or 3 numbers; any other name is
    // looked up exactly as given.
    if (entryName.compare(QStringLiteral("OficialVersion"), Qt::CaseInsensitive) == 0)
        keptNumbers = 2;
    else if (entryName.compare(QStringLiteral("UserVersion"), Qt::CaseInsensitive) == 0)
        keptNumbers = 3;
    if (keptNumbers > 0)
        entry = QStringLiteral("FileVersion");

    const platform::VersionEntry found = platform::ReadVersionEntry(filePath, entry);
    // A file without any version block answers "Sin Versión" instead of throwing; only a block
    // that lacks the entry throws.
    if (!found.hasResource)
        return QStringLiteral("Sin Versión");
    if (!found.value)
        throw Error(QStringLiteral("No existe esa informacion en este ejecutable"));
    const QString text = found.value->left(261);
    return keptNumbers > 0 ? cutAfterNumber(text, keptNumbers) : text;
}

QString GetSpecialFolder(int csidl) {
    const QString path = platform::SpecialFolderPath(csidl);
    // An empty path from the platform layer marks an unknown number here, whereas GetDesktopFolder
    // passes an empty path on.
    if (path.isEmpty())
        throw Error(QStringLiteral("Directorio solicitado incorrecto"));
    return path;
}

QString GetDesktopFolder() {
    return platform::SpecialFolderPath(platform::sfDesktop);
}

QString ReadRegistryString(RegistryRoot root, const QString& keyPath, const QString& valueName) {
    const auto is = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const bool localMachine = root == RegistryRoot::LocalMachine;
    // Only LocalMachine with one of the two known key paths gets past this chain; a known key with
    // any other value name falls through to the "Name not found" throw below.
    if (localMachine && is(keyPath, kProductIdKey)) {
        if (is(valueName, QStringLiteral("ProductId")))
            return platform::ReadOsProductId();
    } else if (localMachine && is(keyPath, kCryptographyKey)) {
        if (is(valueName, QStringLiteral("MachineGuid")))
            return platform::ReadMachineId();
    } else {
        throw Error(QStringLiteral("Key not found: %1").arg(keyPath));
    }
    throw Error(QStringLiteral("Name not found: %1\\%2").arg(keyPath, valueName));
}

bool IsWindows64() {
    return platform::IsOperatingSystem64Bit();
}

QString WindowsVersionName(TDSiWindowsVersion value) {
    static const char* const names[] = {
        "Unknown",
        "Windows 3.1",
        "Windows 95",
        "Windows 95 OSR 2",
        "Windows 98",
        "Windows 98 SE",
        "Windows Me",
        "Windows 9x",
        "Windows NT 3.5",
        "Windows NT 4",
        "Windows 2000",
        "Windows XP",
        "Windows NT",
        "Windows Server 2003",
        "Windows Vista",
        "Windows Server 2008",
        "Windows Server 2008 or Windows Vista SP1",
        "Windows 7",
        "Windows Server 2008 R2",
        "Windows 7 or Windows Server 2008 R2",
    };
    const auto index = static_cast<std::size_t>(value);
    // The enum's value indexes the table directly, so the table's order has to match the enum's; a
    // value past the end shows "Unknown", and so does a negative one, which wraps to a large
    // size_t.
    return QString::fromLatin1(index < std::size(names) ? names[index] : names[0]);
}

QString GetLocalIP() {
    const QString none = QStringLiteral("none");
    // wvWinXP answers "none" before any name lookup is made.
    if (SystemInfo.WindowsVer == wvWinXP)
        return none;
    const QString hostName = QHostInfo::localHostName();
    if (hostName.isEmpty())
        return none;
    // QHostInfo::fromName blocks until the name is resolved; the first IPv4 address in the
    // resolver's order wins and IPv6 addresses are skipped.
    const QHostInfo info = QHostInfo::fromName(hostName);
    for (const QHostAddress& address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    return none;
}

namespace {

// Shows the platform's reason only on failure and passes the started flag back, so both RunProgram
// overloads share one report.
bool shownStart(const platform::ProgramStart& start) {
    if (!start.started)
        platform::CurrentMessagePresenter().showPlain(QStringLiteral("Se ha producido un error: ") +
                                                      start.errorText);
    return start.started;
}

} // namespace

bool RunProgram(const QString& commandLine, bool wait) {
    return shownStart(platform::StartCommandLine(commandLine, wait));
}

bool RunProgram(const QString& program, const QStringList& arguments, bool wait) {
    return shownStart(platform::StartProgram(program, arguments, wait));
}

QString MailtoAddress(const QStringList& recipients, const QString& subject, const QString& body,
                      const QString& attachment, const QStringList& copyRecipients,
                      const QStringList& blindRecipients) {
    QString address = QStringLiteral("mailto:") + mailtoEncoded(joinAddresses(recipients));
    // The first header field opens the query with "?" and every later one uses "&"; with only a
    // subject the result is "mailto:a@x?subject=...".
    bool firstField = true;
    const auto addField = [&](const char* name, const QString& value) {
        if (value.trimmed().isEmpty())
            return;
        address += QLatin1Char(firstField ? '?' : '&') + QLatin1String(name) + QLatin1Char('=') +
                   mailtoEncoded(value);
        firstField = false;
    };
    addField("cc", joinAddresses(copyRecipients));
    addField("bcc", joinAddresses(blindRecipients));
    addField("subject", subject);
    addField("body", withMailLineBreaks(body));
    if (!attachment.trimmed().isEmpty())
        addField("attachment", QUrl::fromLocalFile(QFileInfo(attachment).absoluteFilePath())
                                   .toString(QUrl::FullyEncoded));
    return address;
}

void SendMail(const QStringList& recipients, const QString& subject, const QString& body,
              const QString& attachment, const QStringList& copyRecipients,
              const QStringList& blindRecipients) {
    platform::OpenUrl(
        MailtoAddress(recipients, subject, body, attachment, copyRecipients, blindRecipients));
}

void SendMailTo(const QString& recipient, const QString& subject, const QString& body) {
    SendMail({recipient}, subject, body, QString(), {}, {});
}

QString AddBackslash(const QString& path) {
    // A blank path (spaces only included) or one already ending in "/" is returned untouched; any
    // other path gets exactly one "/".
    if (path.trimmed().isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString URLPath(const QString& url) {
    QString result = url.trimmed();
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

QString AddSeparator(const QString& text, const QString& separator) {
    // Blankness is judged on the trimmed text, but a non-blank text keeps its own spaces: " a "
    // gives " a " followed by separator.
    return text.trimmed().isEmpty() ? text : text + separator;
}

QString TagValue(const QString& tag, const QString& text) {
    // Tag and text are both upper-cased, so matching ignores letter case and the content comes
    // back upper-cased.
    const QString upperTag = tag.toUpper();
    QString document = text.toUpper();
    const qsizetype opening = document.indexOf(QLatin1Char('<') + upperTag);
    // Without an opening "<TAG", the searches below run over the whole text from its start.
    if (opening >= 0)
        document = document.mid(opening);
    const qsizetype openingEnd = document.indexOf(QLatin1Char('>'));
    if (openingEnd < 0)
        return QString();
    const qsizetype closing =
        document.indexOf(QStringLiteral("</") + upperTag + QLatin1Char('>'), openingEnd + 1);
    // A closing tag right after ">" is an empty element, and a missing one gives -1; both return
    // empty. Tag "b" in "<a><B>x</b>" leaves "<B>X</B>", openingEnd 2 and closing 4, so the result
    // is "X".
    if (closing <= openingEnd + 1)
        return QString();
    return document.mid(openingEnd + 1, closing - openingEnd - 1);
}

QString ColumnLetters(int column) {
    return QString::fromStdString(xlsx::ColumnLetters(column));
}

void FilterFloatKey(const QString& text, QChar& key, bool controlDown,
                    const ClipboardText& clipboard) {
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    const QString thousands = locale.groupSeparator();
    // A separator may not be the first character.
    if (text.isEmpty() && (QString(key) == thousands || QString(key) == decimal))
        key = QChar();
    // While the text has no decimal separator, the thousands key becomes the decimal one, so "."
    // turns into "," in a Spanish locale; once the text has a decimal separator, both "." and ","
    // are refused.
    if (!text.contains(decimal)) {
        if (QString(key) == thousands && !decimal.isEmpty())
            key = decimal[0];
    } else if (key == QLatin1Char('.') || key == QLatin1Char(',')) {
        key = QChar();
    }

    // With Control held, only a paste is checked, against the clipboard text read at that moment;
    // every other Control key passes unchanged.
    if (controlDown) {
        if (key == QChar(kPasteKey) && !IsNumericText(clipboard ? clipboard() : QString()))
            key = QChar();
        return;
    }
    const QString current(key);
    // The separator checked here may already be the decimal separator converted from the thousands
    // key above.
    const bool allowed = key == QChar(kBackspaceKey) || key == QLatin1Char('-') ||
                         isAsciiDigit(key) || current == thousands || current == decimal;
    if (!allowed)
        key = QChar();
}

void FilterIntegerKey(QChar& key, bool minusAllowed, bool controlDown,
                      const ClipboardText& clipboard) {
    if (controlDown) {
        if (key == QChar(kPasteKey) && !IsNumericText(clipboard ? clipboard() : QString()))
            key = QChar();
        return;
    }
    const bool allowed = key == QChar(kBackspaceKey) || isAsciiDigit(key) ||
                         (minusAllowed && key == QLatin1Char('-'));
    if (!allowed)
        key = QChar();
}

int DecimalsOfFormat(const QString& format) {
    const QString decimal = QLocale().decimalPoint();
    // Counting starts after the whole separator and stops at the first character that is neither
    // "0" nor "#": with "." as the separator, "#,##0.00" gives 2, "0.0#%" gives 2 and "0." gives
    // 0.
    const qsizetype separator = format.indexOf(decimal);
    if (format.trimmed().isEmpty() || decimal.isEmpty() || separator < 0)
        return 0;
    int places = 0;
    for (qsizetype i = separator + decimal.size(); i < format.size(); ++i) {
        if (format[i] != QLatin1Char('0') && format[i] != QLatin1Char('#'))
            break;
        ++places;
    }
    return places;
}

double RoundDecimals(int decimals, double value) {
    // Negative decimals round like positive ones because of abs.
    const double scale = std::pow(10.0, std::abs(static_cast<double>(decimals)));
    // A scale that overflows makes scaled infinite, or NaN for a value of 0; both return value
    // unchanged below.
    const double scaled = value * scale;
    // Past the precision of a double there is nothing left to round.
    if (!std::isfinite(scaled))
        return value;
    // Adding or subtracting 0.5 before trunc rounds halves away from zero: 1.25 to one place is
    // 12.5 + 0.5 = 13, giving 1.3, and -2.5 to none gives -3.
    return std::trunc(scaled >= 0 ? scaled + 0.5 : scaled - 0.5) / scale;
}

double VariantToFloat(const QVariant& value) {
    QLocale locale;
    // As a strict conversion does: a second thousands separator makes the text invalid.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    // The text comes from variantText with the same default locale, so a double 1234.5 arrives in
    // a Spanish locale as "1234,5".
    QString text = variantText(value);
    const QString thousands = locale.groupSeparator();
    if (const qsizetype at = text.indexOf(thousands); !thousands.isEmpty() && at >= 0)
        text.remove(at, thousands.size());
    // A text that fails IsNumericText gives 0 without throwing.
    if (!IsNumericText(text))
        return 0;
    bool ok = false;
    const double number = locale.toDouble(text, &ok);
    if (!ok)
        throw Error(QStringLiteral("«%1» no es un número decimal válido").arg(text));
    return number;
}

int VariantToInt(const QVariant& value) {
    const QString text = variantText(value);
    if (!IsNumericText(text))
        return 0;
    bool ok = false;
    // QString::toInt reads C-locale digits only, so "1,5" from a double, or a value past 32 bits,
    // fails here and throws.
    const int number = text.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("«%1» no es un número entero válido").arg(text));
    return number;
}

QString VariantText(const QVariant& value) {
    return variantText(value);
}

} // namespace tabulix
