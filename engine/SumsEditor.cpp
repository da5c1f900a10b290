#include "engine/SumsEditor.h"

#include "engine/DataTable.h"
#include "engine/SumColumns.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

namespace tabulix {

QStringList SumsEditor::names() const {
    return fSettings.ReadSumNames();
}

bool SumsEditor::add(const QString& name) {
    // The store drops blanks around a key when it reads it back; trimming here keeps
    // the listed name and the stored one the same.
    const QString stored = name.trimmed();
    if (stored.isEmpty())
        throw Error(QStringLiteral("El sumatorio necesita un nombre."));
    if (!platform::TIniFile::IsStorableKey(stored))
        throw Error(QStringLiteral("«%1» no sirve como nombre de sumatorio: no puede contener "
                                   "«=» ni empezar por «;», «#» o «[».")
                        .arg(stored));
    return fSettings.AddSum(stored);
}

void SumsEditor::remove(const QString& name) {
    fSettings.RemoveSum(name);
}

QList<bool> SumsEditor::ticksOf(const QString& name, const QStringList& offered) const {
    // The offered captions as the table would name them, so that the ticks show
    // exactly the columns the workbook adds up.
    std::vector<DataField> columns;
    columns.reserve(size_t(offered.size()));
    for (const QString& caption : offered)
        columns.push_back({ToFieldName(caption), caption});
    QList<bool> ticks(offered.size(), false);
    for (const int term : ResolveSum({name, fSettings.ReadSumColumns(name)}, columns).terms)
        ticks[term] = true;
    return ticks;
}

void SumsEditor::storeTicks(const QString& name, const QStringList& offered,
                            const QList<bool>& ticks) {
    QStringList columns;
    for (qsizetype i = 0; i < offered.size(); ++i)
        if (ticks.value(i))
            columns.append(offered[i]);
    fSettings.WriteSumColumns(name, columns);
}

} // namespace tabulix
