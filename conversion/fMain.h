#pragma once

#include <QMainWindow>

namespace tabulix {

// The program's main window. For now it holds only a placeholder; its title names
// the product and the user version once it is shown.
class TMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TMain(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tabulix
