#include "platform/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tabulix::platform {

bool InstallSpanishTranslations() {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Owned by the application object, so it lives as long as the texts it gives.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // A copy that carries its own Qt (the Windows folder) has them in "translations" beside
    // the program; Qt finds that folder itself only while its DLLs lie there too.
    const QString folders[] = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders)
        if (translator->load(QStringLiteral("qtbase_es"), folder))
            return QCoreApplication::installTranslator(translator);
    delete translator;
    return false;
}

} // namespace tabulix::platform
