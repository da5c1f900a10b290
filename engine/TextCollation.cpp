#include "engine/TextCollation.h"

#include "engine/CsvSplit.h"
#include "platform/CollationKeys.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace tabulix {

namespace {

constexpr size_t kProgressStep = 65536;
// Seven-bit weights in a 64-bit word.
constexpr int kWeightsPerWord = 9;
constexpr int kPrefixWeights = 9;

bool IsAscii(std::string_view text) {
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

QString Single(int character) {
    return QString(QChar(character));
}

// Texts of one kind in collation order, and where each run of equal texts starts.
struct SortedRun {
    std::vector<quint32> order;    // indices into the texts
    std::vector<bool> startsGroup; // per position of order
};

template <typename Less, typename Equal>
SortedRun SortIndices(std::vector<quint32> indices, Less less, Equal equal) {
    std::sort(indices.begin(), indices.end(), less);
    SortedRun run;
    run.startsGroup.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        run.startsGroup[i] = i == 0 || !equal(indices[i - 1], indices[i]);
    run.order = std::move(indices);
    return run;
}

size_t GroupEnd(const SortedRun& run, size_t start) {
    size_t end = start + 1;
    while (end < run.order.size() && !run.startsGroup[end])
        ++end;
    return end;
}

} // namespace

TextCollation::TextCollation(const QLocale& locale) : fLocale(locale) {
    const QCollator collator = makeCollator();
    // A character the collator ignores leaves a text equal to itself without it.
    std::vector<int> weighted;
    for (int c = 0; c < 128; ++c)
        if (collator.compare(QStringLiteral("a") + QChar(c), QStringLiteral("a")) != 0)
            weighted.push_back(c);
    std::stable_sort(weighted.begin(), weighted.end(),
                     [&](int a, int b) { return collator.compare(Single(a), Single(b)) < 0; });
    quint8 weight = 0;
    for (size_t i = 0; i < weighted.size(); ++i) {
        if (i == 0 || collator.compare(Single(weighted[i - 1]), Single(weighted[i])) != 0)
            ++weight;
        fWeights[size_t(weighted[i])] = weight;
    }
    fAsciiFastPath = checkAsciiFastPath(collator);
}

QCollator TextCollation::makeCollator() const {
    QCollator collator(fLocale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

int TextCollation::compare(std::string_view a, std::string_view b) const {
    return makeCollator().compare(FieldText(a), FieldText(b));
}

int TextCollation::compareAscii(std::string_view a, std::string_view b) const {
    size_t i = 0;
    size_t j = 0;
    for (;;) {
        while (i < a.size() && fWeights[size_t(a[i])] == 0)
            ++i;
        while (j < b.size() && fWeights[size_t(b[j])] == 0)
            ++j;
        if (i == a.size())
            return j == b.size() ? 0 : -1;
        if (j == b.size())
            return 1;
        const int difference = int(fWeights[size_t(a[i])]) - int(fWeights[size_t(b[j])]);
        if (difference != 0)
            return difference;
        ++i;
        ++j;
    }
}

TextCollation::AsciiKey TextCollation::asciiKey(std::string_view text, quint32 index) const {
    // The first weights (below 128: seven bits each), most significant first; a
    // shorter text is padded with zeros, which sort below every weight as its end does.
    AsciiKey key;
    int taken = 0;
    size_t i = 0;
    for (; i < text.size() && taken < 2 * kWeightsPerWord; ++i) {
        if (const quint8 weight = fWeights[size_t(text[i])]; weight != 0) {
            quint64& word = taken < kWeightsPerWord ? key.high : key.low;
            word |= quint64(weight) << (7 * (kWeightsPerWord - 1 - taken % kWeightsPerWord));
            ++taken;
        }
    }
    while (i < text.size() && fWeights[size_t(text[i])] == 0)
        ++i;
    key.indexAndComplete = index | (i == text.size() ? AsciiKey::kComplete : 0);
    return key;
}

bool TextCollation::checkAsciiFastPath(const QCollator& collator) const {
    // Every text of one and two characters: a contraction or any context the
    // collator looks at between two characters shows there as a different order.
    std::vector<std::string> texts;
    texts.reserve(128 + 128 * 128);
    for (int a = 0; a < 128; ++a) {
        texts.push_back(std::string(1, char(a)));
        for (int b = 0; b < 128; ++b)
            texts.push_back(std::string{char(a), char(b)});
    }
    std::sort(texts.begin(), texts.end(), [this](const std::string& a, const std::string& b) {
        return compareAscii(a, b) < 0;
    });
    for (size_t i = 1; i < texts.size(); ++i) {
        const int fast = compareAscii(texts[i - 1], texts[i]);
        const int full =
            collator.compare(QString::fromLatin1(texts[i - 1]), QString::fromLatin1(texts[i]));
        if ((fast < 0) != (full < 0) || (fast == 0) != (full == 0))
            return false;
    }
    return true;
}

std::vector<quint32> TextCollation::rank(const std::vector<std::string_view>& texts,
                                         const std::function<void(double)>& progress) const {
    const auto report = [&](double share) {
        if (progress)
            progress(share);
    };
    if (texts.size() >= AsciiKey::kComplete)
        throw std::length_error("too many texts to rank");
    // A collator of its own: ranking may run on a worker thread while compare() is used.
    const QCollator collator = makeCollator();
    // ASCII texts go straight into their sort keys, beside which they sort, so that
    // most comparisons stay in the cache; only texts longer than their key are read
    // again on a tie. Counted first, so that neither list grows past its size.
    const auto takesWeights = [&](std::string_view text) {
        return fAsciiFastPath && IsAscii(text);
    };
    const size_t asciiCount = size_t(std::count_if(texts.begin(), texts.end(), takesWeights));
    std::vector<AsciiKey> keyed;
    keyed.reserve(asciiCount);
    std::vector<quint32> other;
    other.reserve(texts.size() - asciiCount);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (takesWeights(texts[i]))
            keyed.push_back(asciiKey(texts[i], quint32(i)));
        else
            other.push_back(quint32(i));
    }

    SortedRun asciiRun;
    if (!keyed.empty()) {
        const auto order = [&](const AsciiKey& a, const AsciiKey& b) {
            if (a.high != b.high)
                return a.high < b.high ? -1 : 1;
            if (a.low != b.low)
                return a.low < b.low ? -1 : 1;
            if (a.complete() && b.complete())
                return 0;
            return compareAscii(texts[a.index()], texts[b.index()]);
        };
        std::sort(keyed.begin(), keyed.end(),
                  [&](const AsciiKey& a, const AsciiKey& b) { return order(a, b) < 0; });
        asciiRun.order.reserve(keyed.size());
        asciiRun.startsGroup.resize(keyed.size());
        for (size_t k = 0; k < keyed.size(); ++k) {
            asciiRun.order.push_back(keyed[k].index());
            asciiRun.startsGroup[k] = k == 0 || order(keyed[k - 1], keyed[k]) != 0;
        }
        keyed = {};
    }
    report(0.3);

    SortedRun otherRun;
    if (!other.empty()) {
        // Sorted by position in other, then turned into text indices.
        std::vector<quint32> positions(other.size());
        std::iota(positions.begin(), positions.end(), quint32(0));
        const auto progressOf = [&](size_t n) {
            if (n % kProgressStep == 0)
                report(0.3 + 0.4 * double(n) / double(other.size()));
        };
        if (fLocale.language() == QLocale::C) {
            // Without a locale the collator compares case-folded UTF-16 units, but its
            // sort keys keep the letter case; folded texts give its compare's order.
            std::vector<QString> folded;
            folded.reserve(other.size());
            for (size_t n = 0; n < other.size(); ++n) {
                folded.push_back(FieldText(texts[other[n]]).toCaseFolded());
                progressOf(n);
            }
            otherRun = SortIndices(
                std::move(positions), [&](quint32 a, quint32 b) { return folded[a] < folded[b]; },
                [&](quint32 a, quint32 b) { return folded[a] == folded[b]; });
        } else {
            platform::CollationKeys keys(collator);
            keys.reserve(other.size());
            for (size_t n = 0; n < other.size(); ++n) {
                keys.append(FieldText(texts[other[n]]));
                progressOf(n);
            }
            otherRun = SortIndices(
                std::move(positions), [&](quint32 a, quint32 b) { return keys.compare(a, b) < 0; },
                [&](quint32 a, quint32 b) { return keys.compare(a, b) == 0; });
        }
        for (quint32& position : otherRun.order)
            position = other[position];
    }
    report(0.8);

    // The two runs merged group by group; only here do ASCII and other texts meet.
    std::vector<quint32> ranks(texts.size());
    quint32 next = 0;
    size_t i = 0;
    size_t j = 0;
    while (i < asciiRun.order.size() || j < otherRun.order.size()) {
        int order;
        if (i == asciiRun.order.size())
            order = 1;
        else if (j == otherRun.order.size())
            order = -1;
        else
            order = collator.compare(FieldText(texts[asciiRun.order[i]]),
                                     FieldText(texts[otherRun.order[j]]));
        if (order <= 0) {
            const size_t end = GroupEnd(asciiRun, i);
            for (; i < end; ++i)
                ranks[asciiRun.order[i]] = next;
        }
        if (order >= 0) {
            const size_t end = GroupEnd(otherRun, j);
            for (; j < end; ++j)
                ranks[otherRun.order[j]] = next;
        }
        ++next;
    }
    report(1.0);
    return ranks;
}

} // namespace tabulix
