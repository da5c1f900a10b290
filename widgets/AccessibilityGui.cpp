#include "widgets/AccessibilityGui.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace tabulix::widgets {
namespace {

// A window that asks something of the user, waits on top of another or belongs to one is a
// dialog; any other top-level window is a window (a "frame" to AT-SPI).
QAccessible::Role WindowRole(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    if (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool ||
        window.windowModality() != Qt::NonModal || window.parentWidget())
        return QAccessible::Dialog;
    return QAccessible::Window;
}

// Decided when asked, as modality and parents change while a window lives (a window placed
// inside another becomes a plain part of it).
class TopLevelWindowAccessible : public QAccessibleWidget {
public:
    explicit TopLevelWindowAccessible(QWidget* window) : QAccessibleWidget(window) {}
    QAccessible::Role role() const override {
        return widget()->isWindow() ? WindowRole(*widget()) : QAccessible::Client;
    }
};

// The first class of Qt's own in the widget's ancestry: only plain QWidget windows need
// this; QDialog, QMainWindow and the rest have interfaces of their own.
bool IsPlainWidget(const QObject& object) {
    const QMetaObject* meta = object.metaObject();
    while (meta && !QByteArray(meta->className()).startsWith('Q'))
        meta = meta->superClass();
    return meta == &QWidget::staticMetaObject;
}

QAccessibleInterface* WindowAccessibleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow() || !IsPlainWidget(*widget))
        return nullptr;
    return new TopLevelWindowAccessible(widget);
}

} // namespace

void InstallWindowAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(WindowAccessibleFactory);
}

} // namespace tabulix::widgets
