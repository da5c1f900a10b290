#pragma once

#include <QCollator>
#include <QString>

#include <cstddef>
#include <memory>

namespace tabulix::platform {

// Sort keys of a collator's order, for ordering many texts: two keys compare as the
// collator compares their texts (its locale, letter case and punctuation settings; numeric
// mode off). Qt's own sort keys cannot serve on Windows: they hold the system's key bytes
// in a QString, half of it left unset, and compare them as UTF-16 units, which gives no
// order at all.
class CollationKeys {
public:
    explicit CollationKeys(const QCollator& collator);
    ~CollationKeys();
    CollationKeys(const CollationKeys&) = delete;
    CollationKeys& operator=(const CollationKeys&) = delete;

    void reserve(size_t count);
    // Adds the key of text; keys are numbered from 0 in the order they are added.
    void append(const QString& text);
    // Below, equal to or above 0 as key a sorts before, with or after key b.
    int compare(size_t a, size_t b) const;

private:
    struct Keys;
    std::unique_ptr<Keys> fKeys;
};

} // namespace tabulix::platform
