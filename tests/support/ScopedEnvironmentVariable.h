#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tabulix::test {

// Sets an environment variable for the lifetime of the object and then restores
// its earlier value (or its absence).
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value)
        : fName(name), fWasSet(qEnvironmentVariableIsSet(name)), fOldValue(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironmentVariable() {
        if (fWasSet)
            qputenv(fName, fOldValue);
        else
            qunsetenv(fName);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* fName;
    bool fWasSet;
    QByteArray fOldValue;
};

} // namespace tabulix::test
