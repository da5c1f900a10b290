#pragma once

#include "engine/ConversionSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tabulix {

// The sums as the user edits them: each change goes to the settings at once, so
// nothing is lost when the program ends.
class SumsEditor {
public:
    explicit SumsEditor(ConversionSettings& settings) : fSettings(settings) {}

    // Stored sums, file order.
    QStringList names() const;
    // Adds a sum with no columns, stored without blanks around its name, as the
    // store reads it back (names().last() then holds it). False, and nothing changes,
    // when a sum of that name exists in any letter case. Throws tabulix::Error with a
    // Spanish message for a name that cannot be stored (blank, holding "=", starting
    // with ";", "#" or "[") or when Config.ini cannot be written.
    bool add(const QString& name);
    // Never reports a failure (a refused removal goes unnoticed).
    void remove(const QString& name);

    // The ticks of sum `name` over the offered columns (the ticked captions): each
    // stored name ticks the column the workbook would add up for it (FindSumColumn);
    // others are passed over.
    QList<bool> ticksOf(const QString& name, const QStringList& offered) const;
    // Stores the ticked offered captions, in offered order (names not offered are
    // dropped). Throws tabulix::Error when they cannot be stored.
    void storeTicks(const QString& name, const QStringList& offered, const QList<bool>& ticks);

private:
    ConversionSettings& fSettings;
};

} // namespace tabulix
