#include "platform/CollationKeys.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <vector>

namespace tabulix::platform {

struct CollationKeys::Keys {
    QCollator collator;
    std::vector<QCollatorSortKey> keys;
};

CollationKeys::CollationKeys(const QLocale& locale) : fKeys(std::make_unique<Keys>()) {
    fKeys->collator = QCollator(locale);
    fKeys->collator.setCaseSensitivity(Qt::CaseInsensitive);
    fKeys->collator.setNumericMode(false);
    fKeys->collator.setIgnorePunctuation(false);
}

CollationKeys::~CollationKeys() = default;

void CollationKeys::reserve(size_t count) {
    fKeys->keys.reserve(count);
}

void CollationKeys::append(const QString& text) {
    fKeys->keys.push_back(fKeys->collator.sortKey(text));
}

int CollationKeys::compare(size_t a, size_t b) const {
    return fKeys->keys[a].compare(fKeys->keys[b]);
}

} // namespace tabulix::platform
