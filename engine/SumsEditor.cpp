#include "engine/SumsEditor.h"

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
    const QString lookup = platform::TIniFile::ComparableName(stored);
    for (const QString& existing : names())
        if (platform::TIniFile::ComparableName(existing) == lookup)
            return false;
    fSettings.AddSum(stored);
    return true;
}

void SumsEditor::remove(const QString& name) {
    fSettings.RemoveSum(name);
}

QList<bool> SumsEditor::ticksOf(const QString& name, const QStringList& offered) const {
    QList<bool> ticks(offered.size(), false);
    for (const QString& column : fSettings.ReadSumColumns(name)) {
        for (qsizetype i = 0; i < offered.size(); ++i) {
            if (offered[i].compare(column, Qt::CaseInsensitive) == 0) {
                ticks[i] = true;
                break;
            }
        }
    }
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
