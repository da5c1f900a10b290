#pragma once

#include <QString>
#include <stdexcept>

namespace tabulix {

// The program's failures are exceptions carrying the Spanish text the user sees.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), fMessage(message) {}
    const QString& message() const { return fMessage; }

private:
    QString fMessage;
};

} // namespace tabulix
