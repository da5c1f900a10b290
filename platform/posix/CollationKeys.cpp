/*
 * Precomputes one QCollator sort key per appended text, so that texts can later be compared by
 * their position in append order. The collator and keys are held in the private Keys struct,
 * reached through a pointer.
 */
#include "platform/CollationKeys.h"

#include <QCollatorSortKey>

#include <vector>

namespace tabulix::platform {

struct CollationKeys::Keys {
    QCollator collator;
    std::vector<QCollatorSortKey> keys;
};

CollationKeys::CollationKeys(const QCollator& collator)
    : fKeys(std::make_unique<Keys>(Keys{collator, {}})) {}

CollationKeys::~CollationKeys() = default;

void CollationKeys::reserve(size_t count) {
    fKeys->keys.reserve(count);
}

void CollationKeys::append(const QString& text) {
    fKeys->keys.push_back(fKeys->collator.sortKey(text));
}

// Both indices are positions in append order; neither is checked against the number of keys.
int CollationKeys::compare(size_t a, size_t b) const {
    return fKeys->keys[a].compare(fKeys->keys[b]);
}

} // namespace tabulix::platform
