/*
 * Tests the Qt message presenter through real modal boxes. Each test queues a zero-delay timer
 * that fires while the presenter's call waits in the box, finds the active modal QMessageBox,
 * reads it and clicks a button. The tests check that a lone \r becomes a line break while the
 * record keeps the text as asked, and that each kind of box shows markup as plain text.
 */
#include "support/QtPrinters.h"
#include "widgets/MessageBoxesGui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tabulix;

TEST(QtMessagePresenter, ALoneCarriageReturnBreaksTheLine) {
    widgets::QtMessagePresenter::clearAnswers();
    QString shownText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        // Clicking No makes askYesNo return false.
        box->button(QMessageBox::No)->click();
    });
    widgets::QtMessagePresenter presenter;
    EXPECT_FALSE(presenter.askYesNo(QStringLiteral("Consulta"),
                                    QStringLiteral("Primera línea.\r¿Segunda?")));
    EXPECT_EQ(shownText, QStringLiteral("Primera línea.\n¿Segunda?"));
    // What was asked is recorded as asked.
    EXPECT_EQ(widgets::QtMessagePresenter::shownBoxes(),
              QStringList{QStringLiteral("Consulta|Primera línea.\r¿Segunda?")});
    // The record is static, so it is cleared for the tests that follow.
    widgets::QtMessagePresenter::clearAnswers();
}

// Texts may quote what a server sent: every kind of box shows them as they are.
TEST(QtMessagePresenter, EveryBoxShowsPlainText) {
    widgets::QtMessagePresenter presenter;
    const QString markup = QStringLiteral("<h1>x</h1><a href='http://evil'>y</a>");
    const std::function<void()> boxes[] = {
        [&] { presenter.askYesNo(QStringLiteral("Consulta"), markup); },
        [&] { presenter.showError(QStringLiteral("Error"), markup); },
        [&] { presenter.showPlain(markup); },
    };
    for (const auto& show : boxes) {
        // Cleared on each round so one box's record does not reach the next.
        widgets::QtMessagePresenter::clearAnswers();
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            format = box->textFormat();
            text = box->text();
            // The first button closes any of the three kinds of box.
            box->buttons().first()->click();
        });
        show();
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(text, markup);
    }
    widgets::QtMessagePresenter::clearAnswers();
}
