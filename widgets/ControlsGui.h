#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>

class QAction;

namespace tabulix::widgets {

// A list of captions with a tick box each, laid out in two columns that read
// across. Item i keeps its place, so callers address items by position.
class TCheckListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    // Replaces every item with an unticked one per caption; emits nothing.
    void setCaptions(const QStringList& captions);
    QStringList captions() const;
    bool isTicked(int index) const;
    // Programmatic ticks emit nothing: callers run their own follow-up once.
    void setTicked(int index, bool ticked);
    QList<bool> ticks() const;
    void setTicks(const QList<bool>& ticks);
    bool anyTicked() const;

signals:
    // The user changed the tick of item index (mouse or space bar).
    void tickClicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitTwoColumns();
    bool fSilent = false;
};

// A one-line text box with one button at its right end.
class TButtonEdit : public QLineEdit {
    Q_OBJECT

public:
    TButtonEdit(const QIcon& buttonIcon, const QString& buttonHint, QWidget* parent = nullptr);
    QAction* button() const { return fButton; }

signals:
    // The button was clicked, or F4 / Alt+Down pressed, so the keyboard reaches it too.
    void buttonClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* fButton;
};

// An editable drop-down box that tells when its list closes, whether or not
// another entry was chosen.
class TDropDownCombo : public QComboBox {
    Q_OBJECT

public:
    explicit TDropDownCombo(QWidget* parent = nullptr);
    void hidePopup() override;

signals:
    void closedUp();
};

// A menu bar whose last menus may stand at its right end, as one bar: every menu stays in
// the accessibility tree and in the keyboard's reach (Alt or F10 enters the bar, the arrows
// move along it), which a second bar in a corner would not give.
class TMenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit TMenuBar(QWidget* parent = nullptr);
    // Adds a menu at the right end, after those already there.
    QMenu* addRightMenu(const QString& title);
    // Opens the first menu, as F10 does.
    void openFirstMenu();

private:
    bool fHasRightGroup = false;
};

} // namespace tabulix::widgets
