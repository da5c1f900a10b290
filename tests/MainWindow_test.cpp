#include "conversion/fMain.h"
#include "environment/ekEntornoVar.h"
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tabulix;

TEST(MainWindow, TitleNamesTheProductAndItsVersion) {
    Software.Title = QStringLiteral("Tabulix");
    Software.VerUser = QStringLiteral("1.0.0");
    TMain window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tabulix 1.0.0"));
}

TEST(MainWindow, QtsOwnTextsAreSpanish) {
    ASSERT_TRUE(platform::InstallSpanishTranslations())
        << "qt6-translations-l10n must be installed (scripts/install-deps.sh does it)";
    QMessageBox box(QMessageBox::Question, QStringLiteral("Consulta"), QStringLiteral("¿Seguro?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Sí"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("No"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("Aceptar"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
}
