#include "widgets/MessageBoxesGui.h"

#include <QApplication>
#include <QPushButton>

namespace tabulix::widgets {
namespace {

QQueue<QMessageBox::StandardButton>& nextAnswers() {
    static QQueue<QMessageBox::StandardButton> answers;
    return answers;
}

} // namespace

void QtMessagePresenter::setNextAnswer(QMessageBox::StandardButton answer) {
    nextAnswers().enqueue(answer);
}

void QtMessagePresenter::clearAnswers() {
    nextAnswers().clear();
    shownBoxes().clear();
}

QStringList& QtMessagePresenter::shownBoxes() {
    static QStringList boxes;
    return boxes;
}

QMessageBox::StandardButton QtMessagePresenter::exec(QMessageBox::Icon icon, const QString& caption,
                                                     const QString& text,
                                                     QMessageBox::StandardButtons buttons) {
    shownBoxes().append(caption + QLatin1Char('|') + text);
    if (!nextAnswers().isEmpty())
        return nextAnswers().dequeue();
    // Texts break their lines with a lone CR as well, which a label would not show.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(icon, caption, shown, buttons, QApplication::activeWindow());
    // Texts may quote what a server sent; none of them is markup to render.
    box.setTextFormat(Qt::PlainText);
    // The button texts are set here so they are Spanish whatever translations exist.
    if (auto* yes = box.button(QMessageBox::Yes))
        yes->setText(QStringLiteral("Sí"));
    if (auto* no = box.button(QMessageBox::No))
        no->setText(QStringLiteral("No"));
    if (auto* ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("Aceptar"));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool QtMessagePresenter::askYesNo(const QString& caption, const QString& text) {
    return exec(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void QtMessagePresenter::showError(const QString& caption, const QString& text) {
    exec(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

void QtMessagePresenter::showPlain(const QString& text) {
    exec(QMessageBox::NoIcon, QStringLiteral("Tabulix"), text, QMessageBox::Ok);
}

} // namespace tabulix::widgets
