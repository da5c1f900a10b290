#include "widgets/ControlsGui.h"

#include "platform/BusyGuard.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

namespace tabulix::widgets {

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!fSilent)
            emit tickClicked(row(item));
    });
}

void TCheckListBox::setCaptions(const QStringList& captions) {
    {
        const platform::BusyGuard silent(fSilent);
        clear();
        for (const QString& caption : captions) {
            auto* item = new QListWidgetItem(caption, this);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // A caption may be blank or very long: the tooltip shows it whole.
            item->setToolTip(caption);
        }
    }
    fitTwoColumns();
}

QStringList TCheckListBox::captions() const {
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result.append(item(i)->text());
    return result;
}

bool TCheckListBox::isTicked(int index) const {
    return item(index)->checkState() == Qt::Checked;
}

void TCheckListBox::setTicked(int index, bool ticked) {
    const platform::BusyGuard silent(fSilent);
    item(index)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QList<bool> TCheckListBox::ticks() const {
    QList<bool> result;
    for (int i = 0; i < count(); ++i)
        result.append(isTicked(i));
    return result;
}

void TCheckListBox::setTicks(const QList<bool>& ticks) {
    for (int i = 0; i < count() && i < ticks.size(); ++i)
        setTicked(i, ticks[i]);
}

bool TCheckListBox::anyTicked() const {
    for (int i = 0; i < count(); ++i)
        if (isTicked(i))
            return true;
    return false;
}

void TCheckListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    fitTwoColumns();
}

void TCheckListBox::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    fitTwoColumns();
}

void TCheckListBox::fitTwoColumns() {
    // The frame's inside, less room for a scroll bar: the viewport may not have its
    // new size yet while the list is being resized or shown.
    const int width = contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    const int height = fontMetrics().height() + 6;
    const QSize cell(qMax(40, width / 2), height);
    if (gridSize() != cell) {
        setGridSize(cell);
        doItemsLayout();
    }
}

TButtonEdit::TButtonEdit(const QIcon& buttonIcon, const QString& buttonHint, QWidget* parent)
    : QLineEdit(parent), fButton(addAction(buttonIcon, QLineEdit::TrailingPosition)) {
    fButton->setToolTip(buttonHint);
    fButton->setText(buttonHint);
    connect(fButton, &QAction::triggered, this, &TButtonEdit::buttonClicked);
}

void TButtonEdit::keyPressEvent(QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    if (event->key() == Qt::Key_F4 || altDown) {
        emit buttonClicked();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TDropDownCombo::TDropDownCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void TDropDownCombo::hidePopup() {
    // Qt also calls this while the box itself is hidden or destroyed: only a list
    // that was open closes up.
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen)
        emit closedUp();
}

namespace {

// A separator in a menu bar puts the menus after it at the right end where the style says
// so; and Alt alone enters the bar, as on the desktop the program's users know.
class MenuBarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DrawMenuBarSeparator || hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TMenuBar::TMenuBar(QWidget* parent) : QMenuBar(parent) {
    auto* style = new MenuBarStyle;
    style->setParent(this);
    setStyle(style);
    // F10 enters the bar, as in most desktop programs.
    if (parent)
        connect(new QShortcut(QKeySequence(Qt::Key_F10), parent), &QShortcut::activated, this,
                &TMenuBar::openFirstMenu);
}

QMenu* TMenuBar::addRightMenu(const QString& title) {
    if (!fHasRightGroup) {
        addSeparator();
        fHasRightGroup = true;
    }
    return addMenu(title);
}

void TMenuBar::openFirstMenu() {
    for (QAction* action : actions())
        if (action->menu() && action->isVisible() && action->isEnabled()) {
            setActiveAction(action);
            return;
        }
}

} // namespace tabulix::widgets
