#pragma once

#include "engine/CsvConversion.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tabulix::cli {

// What the command line asks for.
struct CommandLine {
    enum class Action { Convert, Help, Version, ListColumns };
    Action action = Action::Convert;
    std::optional<QString> configPath; // default: Config.ini beside the program
    ConversionJob job;
    bool open = false;
    bool quiet = false;
};

// Parses the arguments after the program's name: options, a value glued to a short
// option ("-s;") or joined to a long one with "=", and at most one CSV file named
// without -i. Throws UsageError with a Spanish message for anything it cannot take,
// and for no arguments at all.
CommandLine ParseCommandLine(const QStringList& arguments);

struct UsageError {
    QString message;
};

QString UsageText();

} // namespace tabulix::cli
