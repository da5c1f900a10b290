#include "platform/MessageBoxesGui.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tabulix;

TEST(QtMessagePresenter, ALoneCarriageReturnBreaksTheLine) {
    platform::QtMessagePresenter::clearAnswers();
    QString shownText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        box->button(QMessageBox::No)->click();
    });
    platform::QtMessagePresenter presenter;
    EXPECT_FALSE(presenter.askYesNo(QStringLiteral("Consulta"),
                                    QStringLiteral("Primera línea.\r¿Segunda?")));
    EXPECT_EQ(shownText, QStringLiteral("Primera línea.\n¿Segunda?"));
    // What was asked is recorded as asked.
    EXPECT_EQ(platform::QtMessagePresenter::shownBoxes(),
              QStringList{QStringLiteral("Consulta|Primera línea.\r¿Segunda?")});
    platform::QtMessagePresenter::clearAnswers();
}
