#pragma once

#include "environment/ekEntornoClass.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tabulix {

// Message boxes, through the program's message presenter.
// A question box titled "Consulta" with Sí and No; true when the answer is Sí.
bool AskYesNo(const QString& text);
// An error box titled "Error".
void ShowError(const QString& text);

// INI access: Software.Settings (the per-user Settings.ini) when fromSettings is
// true, else Software.Config (Config.ini beside the program). A missing file,
// section or key reads as def. Both throw tabulix::Error when the file is not open yet.
QString ReadIniString(const QString& section, const QString& key, const QString& def,
                      bool fromSettings = false);
// Returns value.
QString WriteIniString(const QString& section, const QString& key, const QString& value,
                       bool fromSettings = false);

// One entry of the version block of an executable file. "OficialVersion" and
// "UserVersion" (any letter case) are "FileVersion" cut after its second or third
// number. "Sin Versión" for a file without a block; throws tabulix::Error "No existe
// esa informacion en este ejecutable" when the block lacks the entry. At most 261
// characters of a value are returned.
QString ReadVersionString(const QString& entryName, const QString& filePath);

// The folder of a special-folder number (40: the user's home), without a trailing
// "/". Throws tabulix::Error "Directorio solicitado incorrecto" for a number without one.
QString GetSpecialFolder(int csidl);
// The user's desktop folder; empty when there is none.
QString GetDesktopFolder();

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// A machine fact kept in the registry on Windows. Here the two values the program
// reads under LocalMachine come from the system's files and never throw:
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "ProductId" (the os-release id, for
// example debian-12) and "Software\Microsoft\Cryptography" "MachineGuid" (the
// machine id); each is empty when unknown. Key paths and names are compared without
// letter case. Any other key throws "Key not found: <key>", any other value of
// those keys "Name not found: <key>\<name>".
QString ReadRegistryString(RegistryRoot root, const QString& keyPath, const QString& valueName);

// True when the system runs 64-bit programs.
bool IsWindows64();
// The display name of a Windows classification ("Unknown" for wvUnknown).
QString WindowsVersionName(TDSiWindowsVersion value);
// The first IPv4 address of the local host name as dotted text; "none" when it cannot
// be found (and, without asking, when SystemInfo.WindowsVer is wvWinXP).
QString GetLocalIP();

// Starts the program of a command line (split as a shell splits it) without waiting,
// or waits for it to end when wait is true. When it cannot be started, shows the
// plain box "Se ha producido un error: " + the reason and returns false.
bool RunProgram(const QString& commandLine, bool wait);
// The same for a program and its arguments, each passed exactly as given.
bool RunProgram(const QString& program, const QStringList& arguments, bool wait);

// The "mailto:" address of a message (RFC 6068): recipients joined with ",", then
// cc, bcc, subject, body and attachment (a file URL) as header fields, each only when
// not blank. Every value is percent-encoded as UTF-8; "@" and "," stay as they are.
// Line breaks of the body become %0D%0A. List items are trimmed, blank ones skipped.
QString MailtoAddress(const QStringList& recipients, const QString& subject, const QString& body,
                      const QString& attachment, const QStringList& copyRecipients,
                      const QStringList& blindRecipients);
// Opens the message in the user's mail program; a failure is not reported.
void SendMail(const QStringList& recipients, const QString& subject, const QString& body,
              const QString& attachment, const QStringList& copyRecipients,
              const QStringList& blindRecipients);
void SendMailTo(const QString& recipient, const QString& subject, const QString& body);

// Text helpers.
// path with "/" appended when it does not end in one; a blank path stays as it is.
QString AddBackslash(const QString& path);
// url trimmed, "\" turned into "/", "/" appended when missing; empty stays empty.
QString URLPath(const QString& url);
// text + separator when text is not blank, else text.
QString AddSeparator(const QString& text, const QString& separator);
// A caption as a field name; the rule lives beside the data table (engine/DataTable.h).
QString ToFieldName(const QString& text);
// The upper-cased content of the first element named tag in an XML-like text; empty
// when there is none or it is empty.
QString TagValue(const QString& tag, const QString& text);
// xlsx::ColumnLetters as a QString: the letters of a column counted from 1, A to XFD.
QString ColumnLetters(int column);
// Whether a typed or configured text is a number; the rule lives beside the cell values
// (engine/CellValue.h).
bool IsNumericText(const QString& text);

// Key filters for numeric edit boxes. A refused key becomes QChar(0). The Control
// key's state and the clipboard come from the caller, which owns the widgets; the
// clipboard is read only for a paste (Control+V, code 22). Separators are those of
// the default QLocale.
using ClipboardText = std::function<QString()>;
constexpr char16_t kBackspaceKey = 8;
constexpr char16_t kPasteKey = 22;
void FilterFloatKey(const QString& text, QChar& key, bool controlDown,
                    const ClipboardText& clipboard);
void FilterIntegerKey(QChar& key, bool minusAllowed, bool controlDown,
                      const ClipboardText& clipboard);

// The decimals a display format asks for: the "0"/"#" places right after the
// locale's decimal separator; 0 for a format without one.
int DecimalsOfFormat(const QString& format);
// value rounded to |decimals| places, halves away from zero.
double RoundDecimals(int decimals, double value);
// The variant's text (numbers written with the locale's separators) with its first
// thousands separator removed, read with the locale's separators when it passes
// IsNumericText, else 0. Throws tabulix::Error when a numeric text does not convert.
double VariantToFloat(const QVariant& value);
// The variant's text as a whole number when it passes IsNumericText, else 0. Throws
// tabulix::Error when a numeric text is no 32-bit whole number (such as 1,5).
int VariantToInt(const QVariant& value);
// The variant's text as the two conversions above read it: numbers with the locale's decimal
// separator and no thousands separators; empty for a null variant.
QString VariantText(const QVariant& value);

} // namespace tabulix
