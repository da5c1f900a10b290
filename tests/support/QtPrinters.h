#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <ostream>

// GoogleTest prints these as text in failure messages instead of their raw bytes.
// They live in the global namespace with the Qt types, where the lookup finds them.

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Bytes other than printable ASCII are escaped, so line ends and broken UTF-8 show.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"';
    for (const char c : bytes) {
        if (c == '\n')
            *os << "\\n";
        else if (c == '\r')
            *os << "\\r";
        else if (c == '\t')
            *os << "\\t";
        else if (c == '"' || c == '\\')
            *os << '\\' << c;
        else if (c >= 0x20 && c < 0x7F)
            *os << c;
        else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            *os << escaped;
        }
    }
    *os << '"';
}
