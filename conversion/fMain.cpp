#include "conversion/fMain.h"

#include "environment/ekEntornoVar.h"

#include <QLabel>

namespace tabulix {

TMain::TMain(QWidget* parent) : QMainWindow(parent) {
    auto* placeholder = new QLabel(QStringLiteral("Tabulix"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    // A usable size on a desktop that leaves the choice to the program.
    resize(800, 500);
}

void TMain::showEvent(QShowEvent* event) {
    setWindowTitle(Software.Title + QLatin1Char(' ') + Software.VerUser);
    QMainWindow::showEvent(event);
}

} // namespace tabulix
