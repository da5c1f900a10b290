#pragma once

#include "conversion/DataTable.h"

#include <QList>
#include <QString>
#include <functional>

namespace tabulix {

// Loads the data lines of a CSV file into an open table whose fields are the
// ticked columns in header order (ticks past the table's fields load nothing, and
// fields past the ticked columns stay empty). A missing file leaves the table
// empty. Throws tabulix::Error when the file cannot be read; the rows read so far
// stay.
void LoadData(DataTable& table, const QString& path, char32_t separator, const QList<bool>& ticks,
              const std::function<void(double)>& progress = {});

} // namespace tabulix
