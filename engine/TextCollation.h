#pragma once

#include <QCollator>
#include <QLocale>
#include <QtGlobal>
#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace tabulix {

// Orders UTF-8 texts as the user's collation does: QCollator on a locale, letter
// case ignored (as a spreadsheet sorts), numeric mode off. Built for ranking many
// texts at once: texts of plain ASCII go through a table of character weights taken
// from the collator itself, used only after checking that the collator orders such
// texts character by character (locales with contractions such as Danish "aa" fail
// the check); every other text gets a collator sort key.
class TextCollation {
public:
    explicit TextCollation(const QLocale& locale = QLocale::system());

    // Below, equal to or above 0 as a sorts before, with or after b.
    int compare(std::string_view a, std::string_view b) const;

    // One rank per text, from 0 up without gaps: equal for texts the collation holds
    // equal, and in collation order. progress (0 to 1) is called now and then and
    // may throw to stop.
    std::vector<quint32> rank(const std::vector<std::string_view>& texts,
                              const std::function<void(double)>& progress = {}) const;

    // Whether ASCII texts take the weight table (for the tests and the benchmark).
    bool hasAsciiFastPath() const { return fAsciiFastPath; }

private:
    QCollator makeCollator() const;
    int compareAscii(std::string_view a, std::string_view b) const;
    // An ASCII text's first eighteen weights, for sorting without reading it again.
    struct AsciiKey {
        static constexpr quint32 kComplete = 0x80000000u;
        quint64 high = 0;
        quint64 low = 0;
        quint32 indexAndComplete = 0;
        quint32 index() const { return indexAndComplete & ~kComplete; }
        // The weights hold the whole text.
        bool complete() const { return indexAndComplete & kComplete; }
    };
    AsciiKey asciiKey(std::string_view text, quint32 index) const;
    bool checkAsciiFastPath(const QCollator& collator) const;

    QLocale fLocale;
    // Per ASCII character its weight: 0 when the collator ignores it, characters it
    // holds equal ('A' and 'a') share one.
    std::array<quint8, 128> fWeights{};
    bool fAsciiFastPath = false;
};

} // namespace tabulix
