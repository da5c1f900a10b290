#pragma once

#include <QLabel>

namespace tabulix {

// A label that acts as a link: blue, underlined, hand cursor, clicked() on a click.
class TLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace tabulix
