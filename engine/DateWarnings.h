#pragma once

#include "engine/DataWarnings.h"
#include "engine/DateValues.h"
#include "engine/WorkbookSource.h"

#include <QString>
#include <vector>

namespace tabulix {

// The sums with a date column among their terms (captions and dates in sheet order),
// one note per sum and date column.
std::vector<DateSumNote> DateSumNotes(const std::vector<SumColumn>& sums,
                                      const QStringList& captions, const DateColumns& dates);

// The Spanish texts of the date warnings, with the way out the audience has.
QString DateOrderText(const DateOrderNote& note, WarningAudience audience);
QString DateSumText(const DateSumNote& note);

} // namespace tabulix
