#pragma once

#include "conversion/CsvConversion.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tabulix::cli {

// What the command line asks for.
struct CommandLine {
    enum class Action { Convert, Help, Version };
    Action action = Action::Convert;
    std::optional<QString> configPath; // default: Config.ini beside the program
    ConversionJob job;
    bool open = false;
    bool quiet = false;
};

// Parses the arguments after the program's name. Throws UsageError with a Spanish
// message for anything it cannot take.
CommandLine ParseCommandLine(const QStringList& arguments);

struct UsageError {
    QString message;
};

QString UsageText();

} // namespace tabulix::cli
