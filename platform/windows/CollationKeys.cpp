#include "platform/CollationKeys.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabulix::platform {

// The system's key bytes of every text end to end, compared byte by byte as the system
// documents them; the flags are those QCollator passes to CompareString for the same
// settings, so that both orders agree.
struct CollationKeys::Keys {
    std::wstring localeName;
    DWORD flags = 0;
    std::vector<unsigned char> bytes;
    std::vector<size_t> starts{0};
};

CollationKeys::CollationKeys(const QCollator& collator) : fKeys(std::make_unique<Keys>()) {
    fKeys->localeName = collator.locale().bcp47Name().toStdWString();
    if (collator.caseSensitivity() == Qt::CaseInsensitive)
        fKeys->flags |= NORM_IGNORECASE;
    if (collator.ignorePunctuation())
        fKeys->flags |= NORM_IGNORESYMBOLS;
}

CollationKeys::~CollationKeys() = default;

void CollationKeys::reserve(size_t count) {
    fKeys->starts.reserve(count + 1);
}

void CollationKeys::append(const QString& text) {
    Keys& keys = *fKeys;
    const auto* source = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    // An empty text has an empty key, below every other as the collator puts it.
    if (length > 0) {
        const int size = LCMapStringEx(keys.localeName.c_str(), LCMAP_SORTKEY | keys.flags, source,
                                       length, nullptr, 0, nullptr, nullptr, 0);
        if (size <= 0)
            throw std::runtime_error("LCMapStringEx refused a text");
        const size_t start = keys.bytes.size();
        keys.bytes.resize(start + size_t(size));
        LCMapStringEx(keys.localeName.c_str(), LCMAP_SORTKEY | keys.flags, source, length,
                      reinterpret_cast<LPWSTR>(keys.bytes.data() + start), size, nullptr, nullptr,
                      0);
    }
    keys.starts.push_back(keys.bytes.size());
}

int CollationKeys::compare(size_t a, size_t b) const {
    const Keys& keys = *fKeys;
    const size_t lengthA = keys.starts[a + 1] - keys.starts[a];
    const size_t lengthB = keys.starts[b + 1] - keys.starts[b];
    const int order = std::memcmp(keys.bytes.data() + keys.starts[a],
                                  keys.bytes.data() + keys.starts[b], std::min(lengthA, lengthB));
    if (order != 0)
        return order;
    return lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0;
}

} // namespace tabulix::platform
