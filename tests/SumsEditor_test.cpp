/*
 * Tests SumsEditor against a real INI file in a temporary folder. The editor writes through
 * ConversionSettings, and stored() reads the raw value back from the Sumatorios section. A sum's
 * columns are shown as ticks that run parallel to the offered column captions, and ticks are
 * stored back as column names in offered order. Names that an INI key cannot hold are refused. One
 * test also checks that the ticks shown match the terms ResolveSums adds up.
 */
#include "engine/ConversionSettings.h"
#include "engine/SumColumns.h"
#include "engine/SumsEditor.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulix;

namespace {

class SumsEditorTest : public ::testing::Test {
protected:
    // The default tells a missing key apart from a sum stored with no columns, which reads as an
    // empty string.
    QString stored(const QString& name) const {
        return fIni.ReadString(QStringLiteral("Sumatorios"), name, QStringLiteral("(ninguno)"));
    }

    QTemporaryDir fDir;
    platform::TIniFile fIni{fDir.filePath(QStringLiteral("Config.ini"))};
    ConversionSettings fSettings{fIni};
    SumsEditor fEditor{fSettings};
    const QStringList fOffered{QStringLiteral("Nombre"), QStringLiteral("Copias"),
                               QStringLiteral("Total")};
};

TEST_F(SumsEditorTest, ANewSumIsStoredEmptyAtOnceAndNamesAreUniqueInAnyCase) {
    EXPECT_TRUE(fEditor.add(QStringLiteral("TOTAL COLOR")));
    // The key is written as soon as the sum is added, before any ticks are stored.
    EXPECT_EQ(stored(QStringLiteral("TOTAL COLOR")), QString());
    EXPECT_EQ(fEditor.ticksOf(QStringLiteral("TOTAL COLOR"), fOffered),
              QList<bool>({false, false, false}));
    fEditor.storeTicks(QStringLiteral("TOTAL COLOR"), fOffered, {false, true, false});
    // This name differs from the stored one only in letter case, so it is refused and the stored
    // columns stay as they were.
    EXPECT_FALSE(fEditor.add(QStringLiteral("Total color")));
    EXPECT_EQ(stored(QStringLiteral("TOTAL COLOR")), QStringLiteral("Copias"));
    // Stored as the store reads it back, so the listed name is the stored one.
    EXPECT_TRUE(fEditor.add(QStringLiteral("  Páginas ")));
    // The blanks around Páginas are gone, and the names come back in the order they were added,
    // not sorted.
    EXPECT_EQ(fEditor.names(), QStringList({"TOTAL COLOR", "Páginas"}));
}

TEST_F(SumsEditorTest, TicksAreStoredInOfferedOrderWhateverTheClickOrder) {
    fEditor.add(QStringLiteral("Suma"));
    // Copias then Total, or Total then Copias: the same list.
    for (const QList<QList<bool>>& clicks :
         {QList<QList<bool>>{{false, true, false}, {false, true, true}},
          QList<QList<bool>>{{false, false, true}, {false, true, true}}}) {
        for (const QList<bool>& ticks : clicks)
            fEditor.storeTicks(QStringLiteral("Suma"), fOffered, ticks);
        EXPECT_EQ(stored(QStringLiteral("Suma")), QStringLiteral("Copias,Total"));
        // The sum is still found when looked up in lower case.
        EXPECT_EQ(fEditor.ticksOf(QStringLiteral("suma"), fOffered),
                  QList<bool>({false, true, true}));
    }
    // All unticked: the sum stays, with no columns.
    fEditor.storeTicks(QStringLiteral("Suma"), fOffered, {false, false, false});
    EXPECT_EQ(stored(QStringLiteral("Suma")), QString());
    EXPECT_EQ(fEditor.names(), QStringList({"Suma"}));
}

TEST_F(SumsEditorTest, StoredNamesNotOfferedArePassedOverThenDroppedAtTheNextStore) {
    fEditor.add(QStringLiteral("Suma"));
    fSettings.WriteSumColumns(
        QStringLiteral("Suma"),
        {QStringLiteral("total"), QStringLiteral("Color"), QStringLiteral("Total, con IVA")});
    // Case is ignored when ticking; Color is not offered now.
    const QStringList offered{QStringLiteral("Copias"), QStringLiteral("Total"),
                              QStringLiteral("Total, con IVA")};
    // total matches Total ignoring case, Color is not offered and gives no tick, and the caption
    // holding a comma matches as one name.
    EXPECT_EQ(fEditor.ticksOf(QStringLiteral("Suma"), offered), QList<bool>({false, true, true}));
    fEditor.storeTicks(QStringLiteral("Suma"), offered, {true, true, true});
    // Color is dropped, and the caption with a comma comes back as a single entry instead of being
    // split.
    EXPECT_EQ(fSettings.ReadSumColumns(QStringLiteral("Suma")), offered);
}

TEST_F(SumsEditorTest, TheTicksShownAreTheColumnsTheWorkbookAddsUp) {
    // The header changed since the sum was stored: "Total (B/N)" is now "Total [B-N]",
    // the same field name. Captions equal but for letter case match as before.
    fEditor.add(QStringLiteral("Suma"));
    fSettings.WriteSumColumns(QStringLiteral("Suma"),
                              {QStringLiteral("Total (B/N)"), QStringLiteral("copias")});
    const QStringList offered{QStringLiteral("Nombre"), QStringLiteral("Copias"),
                              QStringLiteral("Total [B-N]")};
    EXPECT_EQ(fEditor.ticksOf(QStringLiteral("Suma"), offered), QList<bool>({false, true, true}));
    const std::vector<SumColumn> sums = ResolveSums(fSettings.ReadSums(), DefineFields(offered));
    ASSERT_EQ(sums.size(), 1u);
    // Terms are indices into the offered captions, in stored order: Total (B/N) resolves to 2 and
    // copias to 1.
    EXPECT_EQ(sums[0].terms, (std::vector<int>{2, 1}));
    EXPECT_TRUE(sums[0].unknownColumns.isEmpty());
}

TEST_F(SumsEditorTest, NamesThatCannotBeStoredAreRefusedWithAReason) {
    // An empty or blank name, an equals sign, a bracketed name and a leading semicolon each throw
    // Error, and nothing is added.
    for (const QString& name : {QString(), QStringLiteral("   "), QStringLiteral("a=b"),
                                QStringLiteral("[Sección]"), QStringLiteral(";nota")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(fEditor.add(name), Error);
    }
    EXPECT_TRUE(fEditor.names().isEmpty());
    fEditor.add(QStringLiteral("Borrar"));
    // Removal also ignores letter case.
    fEditor.remove(QStringLiteral("BORRAR"));
    EXPECT_TRUE(fEditor.names().isEmpty());
}

} // namespace
