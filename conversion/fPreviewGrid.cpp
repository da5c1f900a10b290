/*
 * Shows a DataTable through a model that reads it in the order a RowOrder gives, and lets the user
 * sort, filter and hide or show columns from the title menu or the grid's context menu. Every
 * change of order goes through applyOrder. It works on a copy of the current RowOrder, which is
 * computed on a background job with a progress window for large tables, and only then does the
 * copy replace the order the model reads. setTable starts a table afresh, columns included, while
 * extendTable keeps the column layout for a table that has grown.
 */
#include "conversion/fPreviewGrid.h"

#include "dialogs/ekDlgInput.h"
#include "dialogs/ekEntornoDlgProcess.h"
#include "engine/DataTable.h"
#include "threads/BackgroundJob.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace tabulix {
namespace {

// Below this many rows a new order is computed at once; above it the progress
// window shows while it is computed.
constexpr qint64 kRowsForProgress = 100000;
// The values offered in the value filter.
constexpr int kMaxFilterValues = 1000;

// The label menus and dialogs name a column by; field must be a valid index into the table's
// fields, as it is used unchecked.
QString FieldLabel(const DataTable& table, int field) {
    return table.fields()[size_t(field)].label;
}

// A list of the column's values with tick boxes; the ticked ones are kept.
class TValueFilterDialog : public QDialog {
public:
    // Every value starts unticked, so accepting without ticking anything yields an empty list.
    TValueFilterDialog(const QString& caption, const QStringList& values, bool truncated,
                       QWidget* parent)
        : QDialog(parent) {
        setWindowTitle(QStringLiteral("Filtrar por valores"));
        auto* layout = new QVBoxLayout(this);
        auto* prompt = new QLabel(
            QStringLiteral("Mostrar las filas cuya columna «%1» tenga uno de estos valores:")
                .arg(caption),
            this);
        prompt->setWordWrap(true);
        layout->addWidget(prompt);
        fList = new QListWidget(this);
        fList->setAccessibleName(prompt->text());
        for (const QString& value : values) {
            // An empty value is shown as "(vacío)" but keeps its real text in UserRole, so
            // tickedValues returns an empty string for it and not the placeholder.
            auto* item = new QListWidgetItem(value.isEmpty() ? QStringLiteral("(vacío)") : value);
            item->setData(Qt::UserRole, value);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            fList->addItem(item);
        }
        layout->addWidget(fList);
        // truncated comes from distinctValues when the column has more values than
        // kMaxFilterValues, and only then is the note shown.
        if (truncated)
            layout->addWidget(new QLabel(
                QStringLiteral("Se muestran los primeros %1 valores.").arg(kMaxFilterValues),
                this));
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        resize(360, 420);
    }

    // Returns the ticked values in list order, read from UserRole rather than from the shown text.
    QStringList tickedValues() const {
        QStringList values;
        for (int i = 0; i < fList->count(); ++i)
            if (fList->item(i)->checkState() == Qt::Checked)
                values.append(fList->item(i)->data(Qt::UserRole).toString());
        return values;
    }

private:
    QListWidget* fList;
};

} // namespace

// The model is set once here; setTable and applyOrder only change what it reads. Row height is
// fixed from the font, and titles can be dragged, clicked to cycle the sort, or right-clicked for
// the column menu.
TPreviewGrid::TPreviewGrid(QWidget* parent) : QTableView(parent) {
    setModel(&fModel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: rgb(226, 226, 226); }"));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* titles = horizontalHeader();
    titles->setFixedHeight(25);
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setDefaultSectionSize(150);
    titles->setHighlightSections(false);
    titles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(titles, &QHeaderView::sectionClicked, this, &TPreviewGrid::cycleSort);
    connect(titles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // logicalIndexAt gives -1 past the last title, where no menu opens; the unique_ptr deletes
        // the menu once exec returns.
        const int field = horizontalHeader()->logicalIndexAt(at);
        if (field < 0)
            return;
        std::unique_ptr<QMenu> menu(titleMenu(field));
        menu->exec(horizontalHeader()->mapToGlobal(at));
    });
}

void TPreviewGrid::setTable(const DataTable* table) {
    // A null or closed table counts as none, so the grid shows no rows.
    fTable = table && table->isOpen() ? table : nullptr;
    fOrder.reset(fTable);
    fModel.setSource(fTable, &fOrder);
    // A new table starts with every column shown, in field order.
    QHeaderView* titles = horizontalHeader();
    for (int field = 0; field < titles->count(); ++field) {
        titles->setSectionHidden(field, false);
        // Fields are handled in increasing order, so after each step visual positions 0..field
        // hold fields 0..field, restoring the file's order whatever the user dragged.
        titles->moveSection(titles->visualIndex(field), field);
    }
    showSortIndicator();
}

void TPreviewGrid::extendTable(const DataTable* table) {
    // Unlike setTable, hidden and moved columns stay as they were for the grown table.
    fTable = table && table->isOpen() ? table : nullptr;
    fOrder.reset(fTable);
    fModel.extendSource(fTable, &fOrder);
}

// Logical field indices in their on-screen order, skipping hidden ones.
std::vector<int> TPreviewGrid::visibleColumns() const {
    std::vector<int> columns;
    const QHeaderView* titles = horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int field = titles->logicalIndex(visual);
        if (!titles->isSectionHidden(field))
            columns.push_back(field);
    }
    return columns;
}

void TPreviewGrid::cycleSort(int field) {
    // Clicking a column other than the sorted one starts its cycle from None; clicking the sorted
    // one again advances its direction.
    const SortDirection current =
        fOrder.sortField() == field ? fOrder.sortDirection() : SortDirection::None;
    sortBy(field, RowOrder::NextDirection(current));
}

void TPreviewGrid::sortBy(int field, SortDirection direction) {
    applyOrder([field, direction](RowOrder& order) { order.setSort(field, direction); });
}

void TPreviewGrid::filterByText(int field, const QString& text) {
    applyOrder([field, text](RowOrder& order) { order.setTextFilter(field, text); });
}

void TPreviewGrid::filterByValues(int field, const QStringList& values) {
    applyOrder([field, values](RowOrder& order) { order.setValueFilter(field, values); });
}

void TPreviewGrid::clearFilter(int field) {
    applyOrder([field](RowOrder& order) { order.clearFilter(field); });
}

void TPreviewGrid::clearFilters() {
    applyOrder([](RowOrder& order) { order.clearFilters(); });
}

void TPreviewGrid::hideColumn(int field) {
    // The last visible column stays: a workbook needs at least one.
    if (visibleColumns().size() > 1)
        horizontalHeader()->setSectionHidden(field, true);
}

void TPreviewGrid::showColumn(int field) {
    horizontalHeader()->setSectionHidden(field, false);
}

void TPreviewGrid::applyOrder(const std::function<void(RowOrder&)>& change) {
    // Does nothing without a table or while readyToReorder refuses, so a change asked for then is
    // dropped rather than queued.
    if (!fTable || !readyToReorder())
        return;
    // The new order is computed on a copy, so the grid keeps painting the old one
    // meanwhile and a cancel leaves it as it was.
    auto next = std::make_shared<RowOrder>(fOrder);
    change(*next);
    // For example, 99999 rows are reordered at once on this thread, while 100000 take the progress
    // window path.
    if (fTable->rowCount() < kRowsForProgress) {
        next->apply();
    } else {
        threads::BackgroundJob job([next](const threads::JobControl& control) {
            next->apply([&](double share) { control.report(share); });
        });
        // A cancelled or failed run returns here before fOrder is touched, leaving the grid and
        // sort indicator unchanged.
        if (!RunWithProgress(job, QStringLiteral("Ordenando y filtrando las filas..."), true))
            return;
    }
    fOrder = std::move(*next);
    // The model is pointed at the order again so that it reads the replaced RowOrder's rows.
    fModel.setSource(fTable, &fOrder);
    showSortIndicator();
}

void TPreviewGrid::showSortIndicator() {
    QHeaderView* titles = horizontalHeader();
    // The indicator shows only for a real sort on a valid field; "Orden del fichero" (None) hides
    // it.
    const bool sorted = fOrder.sortDirection() != SortDirection::None && fOrder.sortField() >= 0;
    titles->setSortIndicatorShown(sorted);
    if (sorted)
        titles->setSortIndicator(fOrder.sortField(),
                                 fOrder.sortDirection() == SortDirection::Ascending
                                     ? Qt::AscendingOrder
                                     : Qt::DescendingOrder);
}

// The caller owns the returned menu and deletes it after exec. Each action captures field, so it
// acts on the column the menu was opened for, even if columns are moved meanwhile.
QMenu* TPreviewGrid::titleMenu(int field) {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Orden ascendente"), this,
                    [this, field] { sortBy(field, SortDirection::Ascending); });
    menu->addAction(QStringLiteral("Orden descendente"), this,
                    [this, field] { sortBy(field, SortDirection::Descending); });
    menu->addAction(QStringLiteral("Orden del fichero"), this,
                    [this, field] { sortBy(field, SortDirection::None); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Filtrar por texto..."), this,
                    [this, field] { askTextFilter(field); });
    menu->addAction(QStringLiteral("Filtrar por valores..."), this,
                    [this, field] { askValueFilter(field); });
    menu->addAction(QStringLiteral("Quitar el filtro de esta columna"), this,
                    [this, field] { clearFilter(field); })
        ->setEnabled(fOrder.hasFilter(field));
    menu->addAction(QStringLiteral("Quitar todos los filtros"), this,
                    [this, field] { clearFilters(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Ocultar esta columna"), this,
                    [this, field] { hideColumn(field); })
        ->setEnabled(visibleColumns().size() > 1);
    QMenu* hidden = menu->addMenu(QStringLiteral("Mostrar columna"));
    // The submenu lists every hidden field by its label and is disabled when none are hidden.
    for (int other = 0; fTable && other < fTable->fieldCount(); ++other)
        if (horizontalHeader()->isSectionHidden(other))
            hidden->addAction(FieldLabel(*fTable, other), this,
                              [this, other] { showColumn(other); });
    hidden->setEnabled(!hidden->isEmpty());
    return menu;
}

void TPreviewGrid::askTextFilter(int field) {
    if (!fTable)
        return;
    TekDlgInput input;
    input.setCaption(QStringLiteral("Filtrar por texto"));
    input.setText(QStringLiteral("Mostrar las filas cuya columna «%1» contenga este texto "
                                 "(vacío para quitar el filtro):")
                      .arg(FieldLabel(*fTable, field)));
    // The box starts empty and the filter changes only when the dialog is accepted; its text,
    // empty included, is passed on as it is.
    if (input.Execute(QString()))
        filterByText(field, input.Input().toString());
}

void TPreviewGrid::askValueFilter(int field) {
    // The values offered are those of every row.
    if (!fTable || !readyToReorder())
        return;
    bool truncated = false;
    const QStringList values = fOrder.distinctValues(field, kMaxFilterValues, &truncated);
    TValueFilterDialog dialog(FieldLabel(*fTable, field), values, truncated, this);
    if (dialog.exec() == QDialog::Accepted)
        filterByValues(field, dialog.tickedValues());
}

void TPreviewGrid::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse click uses the column under the pointer, which is -1 past the last column. From the
    // keyboard the current cell's column is used, or failing that the field shown first.
    const int field = event->reason() == QContextMenuEvent::Mouse ? columnAt(event->pos().x())
                      : currentIndex().isValid()                  ? currentIndex().column()
                                                 : horizontalHeader()->logicalIndex(0);
    if (!fTable || field < 0)
        return;
    std::unique_ptr<QMenu> menu(titleMenu(field));
    menu->exec(event->globalPos());
}

void TPreviewGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The placeholder is drawn whenever the model has no rows: with no table, or when filters
    // leave none.
    if (fModel.rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter,
                     QStringLiteral("<No hay datos para mostrar>"));
}

} // namespace tabulix
