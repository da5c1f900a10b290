/*
 * Builds and runs the main window that turns a CSV file into a workbook: the user picks a file and
 * a separator, ticks the columns to import, defines sums over ticked columns, views the data and
 * generates the workbook. Settings are read into the controls on the window's first show and
 * written back on close. The data page loads in one of two ways. A small file loads whole under a
 * progress window. A larger one shows its first rows at once and loads the rest in a
 * BackgroundLoad, whose end is taken by LoadFinished or by WaitForData before a sort, a filter or
 * a generation. Any change of file, separator or ticks closes the loaded table, so the next visit
 * loads again.
 */
#include "conversion/fMain.h"

#include "conversion/fPreviewGrid.h"
#include "dialogs/ekDlgInput.h"
#include "dialogs/ekEntornoDlgProcess.h"
#include "engine/CsvColumns.h"
#include "engine/CsvSplit.h"
#include "engine/DataLoading.h"
#include "engine/DataWarnings.h"
#include "engine/TableWorkbook.h"
#include "environment/ekEntornoFunc.h"
#include "environment/ekMaker.h"
#include "platform/Error.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "threads/BackgroundJob.h"
#include "widgets/ApplicationGui.h"
#include "widgets/ControlsGui.h"
#include "widgets/PicturesGui.h"
#include "windows/fAcercaDe.h"

#include <QAction>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace tabulix {
namespace {

// A file of more data rows than this shows them at once in the page "Datos" and loads
// the rest while the window stays in use; a smaller one loads whole before it shows.
// A screenful and far more, read in a few milliseconds.
constexpr qint64 kFirstRows = 2000;

// A window without one of these would read or write somewhere nobody chose: the caller
// forgot to give it, which no user can put right.
TMainServices Checked(TMainServices services) {
    // Each missing required service stops construction with an Error; the optional chooser and
    // opener are given defaults in the constructor instead.
    if (!services.config)
        throw Error(QStringLiteral("Falta el fichero de configuración de la ventana principal."));
    if (services.workbookFolder.isEmpty())
        throw Error(QStringLiteral("Falta la carpeta de los libros de la ventana principal."));
    if (!services.software)
        throw Error(QStringLiteral("Faltan los datos del programa de la ventana principal."));
    return services;
}

QString ChooseCsvFileWithDialog(QWidget* parent, const QString& startFolder) {
    QFileDialog dialog(parent, QStringLiteral("Abrir"), startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Ficheros csv (*.csv)"), QStringLiteral("Todos (*)")});
    // The native dialog is used only when the platform prefers it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, !platform::PreferSystemFileDialog());
    // A cancel or an empty selection gives an empty path, which callers treat as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool OpenWithDesktop(const QString& path) {
    // False when nothing opened the file; GenerateWorkbook then tells where the workbook was
    // saved.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// What a load does with its work's end: the page's table, filled on the job's thread;
// the warnings kept for the window's thread.
struct TMain::BackgroundLoad {
    // The job writes into this object's warnings, so the object must outlive the job that fills
    // them.
    explicit BackgroundLoad(std::function<DataWarnings(const threads::JobControl&)> load)
        : job([this, load = std::move(load)](const threads::JobControl& control) {
              warnings = load(control);
          }) {}
    DataWarnings warnings;
    threads::BackgroundJob job;
    // An update check waits for it, and a quit stops it, as for work under the progress window.
    RunningJobEntry running{job};
};

TMain::TMain(TMainServices services, QWidget* parent)
    : TForm(parent), fServices(Checked(std::move(services))), fSettings(*fServices.config),
      fSums(fSettings) {
    setSettingsFolder(fServices.software->DirAppLocal);
    // Callers that give no chooser or opener get the file dialog and the desktop's handler.
    if (!fServices.chooseCsvFile)
        fServices.chooseCsvFile = ChooseCsvFileWithDialog;
    if (!fServices.openDocument)
        fServices.openDocument = OpenWithDesktop;
    BuildWindow();
    ConnectEvents();
    if (fServices.update) {
        fUpdates = new UpdateScheduler(*fServices.update, *fServices.software, *fServices.config,
                                       fServices.updateTiming, this);
        // A check waits while a load, a sort, a filter or a generation runs: its network wait
        // and its question would otherwise stack on top of the work and hold up its end.
        fUpdates->SetHoldBack(&IsJobRunning);
        // Checks start only when PrepareWindow emits windowPrepared, after the settings and the
        // columns have been read.
        connect(this, &TMain::windowPrepared, fUpdates, &UpdateScheduler::Start);
        connect(fUpdates, &UpdateScheduler::closeRequested, this, &QWidget::close);
    }
    // Runs after BuildWindow and ConnectEvents, because it sets the state of controls those
    // create.
    FormCreate();
}

TMain::~TMain() {
    // A load still running stops before the tables it fills go.
    if (fLoading) {
        // Disconnecting first keeps the job's signals, queued ones included, from reaching this
        // half-destroyed window while reset ends the load.
        QObject::disconnect(&fLoading->job, nullptr, this, nullptr);
        fLoading.reset();
    }
    // The controls outlive this destructor (QWidget's deletes them): they must
    // neither show the table, which goes first, nor call handlers of a window that
    // is half gone.
    view->setTable(nullptr);
    for (QObject* control : findChildren<QObject*>())
        QObject::disconnect(control, nullptr, this, nullptr);
}

// --- The window's parts --------------------------------------------------------

void TMain::BuildWindow() {
    setObjectName(QStringLiteral("Main"));
    // Sizeable and centred, with only the close box in its title bar.
    setBorderStyle(bsSizeable);
    setPosition(poScreenCenter);
    setMaximizeButton(false);
    setMinimizeButton(false);
    setWindowTitle(QStringLiteral("Tabulix: Generador de Excel a partir de un CSV"));
    setWindowIcon(QIcon(widgets::LogoPicture(64)));
    setAcceptDrops(true);
    resize(639, 529);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mainMenu = new widgets::TMenuBar(this);
    mainMenu->setObjectName(QStringLiteral("mainMenu"));
    QMenu* actualizar = mainMenu->addMenu(QStringLiteral("Actualizar"));
    acUpdate = actualizar->addAction(QStringLiteral("Comprobar actualización"));
    acUpdate->setObjectName(QStringLiteral("acUpdate"));
    // "Acerca de ..." sits at the right end of the bar.
    QMenu* acerca = mainMenu->addRightMenu(QStringLiteral("Acerca de ..."));
    acAcercaDe = acerca->addAction(QStringLiteral("... Tabulix"));
    acAcercaDe->setObjectName(QStringLiteral("acAcercaDe"));
    layout->setMenuBar(mainMenu);

    layout->addWidget(BuildHeader());
    layout->addSpacing(3);
    layout->addWidget(BuildFilePanel());

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setAccessibleName(QStringLiteral("Páginas"));
    tabConfiguracion = new QWidget(cxPageControl1);
    auto* configLayout = new QVBoxLayout(tabConfiguracion);
    configLayout->setContentsMargins(0, 0, 0, 0);
    edColumnas = new widgets::TCheckListBox(tabConfiguracion);
    edColumnas->setObjectName(QStringLiteral("edColumnas"));
    edColumnas->setFrameShape(QFrame::NoFrame);
    edColumnas->setAccessibleName(QStringLiteral("Columnas a importar"));
    configLayout->addWidget(edColumnas);
    cxPageControl1->addTab(tabConfiguracion, QStringLiteral("Configurar Columnas"));

    tabDatos = new QWidget(cxPageControl1);
    auto* datosLayout = new QVBoxLayout(tabDatos);
    datosLayout->setContentsMargins(3, 3, 3, 3);
    view = new TPreviewGrid(tabDatos);
    view->setObjectName(QStringLiteral("view"));
    view->setAccessibleName(QStringLiteral("Datos"));
    datosLayout->addWidget(view);
    datosLayout->addWidget(BuildLoadBar(tabDatos));
    cxPageControl1->addTab(tabDatos, QStringLiteral("Datos"));

    tabSumarFilas = BuildSumsPage();
    cxPageControl1->addTab(tabSumarFilas, QStringLiteral("Columnas Sumatorios"));

    auto* pages = new QHBoxLayout;
    pages->setContentsMargins(10, 10, 10, 10);
    pages->addWidget(cxPageControl1);
    layout->addLayout(pages, 1);
    layout->addWidget(BuildBottomRow());

    ekDlgInput1 = new TekDlgInput(this);
    ekDlgInput1->setObjectName(QStringLiteral("ekDlgInput1"));
    setTabOrder(cxPageControl1, edColumnas);
}

QWidget* TMain::BuildLoadBar(QWidget* page) {
    pnCarga = new QWidget(page);
    pnCarga->setObjectName(QStringLiteral("pnCarga"));
    auto* row = new QHBoxLayout(pnCarga);
    row->setContentsMargins(0, 3, 0, 0);
    auto* text = new QLabel(QStringLiteral("Cargando los datos..."), pnCarga);
    text->setObjectName(QStringLiteral("lbCarga"));
    pbCarga = new QProgressBar(pnCarga);
    pbCarga->setObjectName(QStringLiteral("pbCarga"));
    pbCarga->setRange(0, 100);
    pbCarga->setAccessibleName(QStringLiteral("Cargando los datos"));
    btnCancelarCarga = new QPushButton(QStringLiteral("Cancelar"), pnCarga);
    btnCancelarCarga->setObjectName(QStringLiteral("btnCancelarCarga"));
    btnCancelarCarga->setAccessibleName(QStringLiteral("Cancelar la carga de los datos"));
    row->addWidget(text);
    row->addWidget(pbCarga, 1);
    row->addWidget(btnCancelarCarga);
    // Hidden until StartLoading shows it; StopLoading and TakeLoadedData hide it again.
    pnCarga->hide();
    return pnCarga;
}

QWidget* TMain::BuildHeader() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setFixedHeight(85);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 10, 0);
    auto* logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("cxImage1"));
    logo->setPixmap(widgets::LogoPicture(44));
    logo->setFixedSize(89, 85);
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QStringLiteral("Logotipo de Tabulix"));
    row->addWidget(logo);
    auto* text = WrappedLabel(
        QStringLiteral("Tabulix es una utilidad que te ayudará a convertir fácilmente un CSV en un "
                       "Excel, permitiendo importar sólo las columnas seleccionadas. Esta "
                       "configuración se guardará, facilitando la repetición dela importación "
                       "cada vez que sea necesario."),
        panel);
    text->setObjectName(QStringLiteral("cxLabel1"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(text, 1);
    return panel;
}

QWidget* TMain::BuildFilePanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(65);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    auto* fileLabel = new QLabel(
        QStringLiteral(
            "Seleccione el fichero CSV que contiene la información estadística de Rerur"),
        panel);
    fileLabel->setObjectName(QStringLiteral("cxLabel5"));
    edFichero = new widgets::TButtonEdit(QIcon(widgets::FolderPicture(16)),
                                         QStringLiteral("Localizar Fichero"), panel);
    edFichero->setObjectName(QStringLiteral("edFichero"));
    edFichero->setAccessibleName(fileLabel->text());
    fileLabel->setBuddy(edFichero);
    auto* separatorLabel = new QLabel(QStringLiteral("Separador"), panel);
    separatorLabel->setObjectName(QStringLiteral("cxLabel2"));
    edSeparador = new widgets::TDropDownCombo(panel);
    edSeparador->setObjectName(QStringLiteral("edSeparador"));
    // The combo's text can also be typed, and edItemPropertiesValidate checks what is typed.
    edSeparador->addItems({QStringLiteral(","), QStringLiteral(";"), QStringLiteral("TAB")});
    edSeparador->setFixedWidth(64);
    edSeparador->setAccessibleName(separatorLabel->text());
    separatorLabel->setBuddy(edSeparador);
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(edFichero, 1, 0);
    grid->addWidget(separatorLabel, 0, 1);
    grid->addWidget(edSeparador, 1, 1);
    grid->setColumnStretch(0, 1);
    return panel;
}

QWidget* TMain::BuildSumsPage() {
    auto* page = new QWidget(cxPageControl1);
    page->setAutoFillBackground(true);
    QPalette white = page->palette();
    white.setColor(QPalette::Window, Qt::white);
    page->setPalette(white);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 0);
    auto* heading = WrappedLabel(
        QStringLiteral("En esta página puede configuar sumatorios de columnas. Por cada "
                       "sumatorio que configure, se añadirá una nueva columna con el sumatorio de "
                       "las columnas seleccionadas."),
        page);
    heading->setObjectName(QStringLiteral("cxLabel6"));
    heading->setFixedHeight(43);
    layout->addWidget(heading);

    auto* panel = new TPanel(page);
    panel->setObjectName(QStringLiteral("panSumatorios"));
    auto* columns = new QHBoxLayout(panel);
    columns->setContentsMargins(0, 3, 0, 3);
    auto* left = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("Añadir"), panel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    btnSumatoriosEliminar = new QPushButton(QStringLiteral("Borrar"), panel);
    btnSumatoriosEliminar->setObjectName(QStringLiteral("btnSumatoriosEliminar"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(btnSumatoriosEliminar);
    left->addLayout(buttons);
    liSumatorios = new QListWidget(panel);
    liSumatorios->setObjectName(QStringLiteral("liSumatorios"));
    liSumatorios->setAccessibleName(QStringLiteral("Sumatorios"));
    liSumatorios->setSelectionMode(QAbstractItemView::SingleSelection);
    liSumatorios->setFixedWidth(140);
    left->addWidget(liSumatorios, 1);
    columns->addLayout(left);
    liSumatoriosColumnas = new widgets::TCheckListBox(panel);
    liSumatoriosColumnas->setObjectName(QStringLiteral("liSumatoriosColumnas"));
    liSumatoriosColumnas->setAccessibleName(QStringLiteral("Columnas del sumatorio"));
    columns->addWidget(liSumatoriosColumnas, 1);
    // While the column list is hidden, the sums stay at the left.
    columns->addStretch(0);
    layout->addWidget(panel, 1);
    return page;
}

QWidget* TMain::BuildBottomRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 12, 10);
    auto* linkPicture = new QLabel(row);
    linkPicture->setObjectName(QStringLiteral("Image1"));
    linkPicture->setPixmap(widgets::LinkPicture(16));
    linkPicture->setCursor(Qt::PointingHandCursor);
    linkPicture->setAccessibleName(QStringLiteral("Enlace"));
    auto* about = new QLabel(QStringLiteral("Acerca de Tabulix"), row);
    about->setObjectName(QStringLiteral("cxLabel3"));
    about->setStyleSheet(QStringLiteral("color: rgb(0, 64, 128);"));
    about->setCursor(Qt::PointingHandCursor);
    cxLabel4 =
        new QLabel(QStringLiteral("<a href=\"https://%1\">%1</a>").arg(TMaker::WebAddress), row);
    cxLabel4->setObjectName(QStringLiteral("cxLabel4"));
    cxLabel4->setCursor(Qt::PointingHandCursor);
    cxLabel4->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    btnExcel =
        new QPushButton(QIcon(widgets::WorkbookPicture(32)), QStringLiteral("Generar Excel"), row);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    btnExcel->setIconSize(QSize(32, 32));
    btnExcel->setFixedSize(145, 44);
    btnCerrar = new QPushButton(QStringLiteral("Cerrar"), row);
    btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
    btnCerrar->setFixedSize(110, 44);
    layout->addWidget(linkPicture);
    layout->addWidget(about);
    layout->addSpacing(20);
    layout->addWidget(cxLabel4);
    layout->addStretch(1);
    layout->addWidget(btnExcel);
    layout->addSpacing(8);
    layout->addWidget(btnCerrar);
    return row;
}

void TMain::ConnectEvents() {
    using widgets::Guarded;
    // Guarded wraps each handler so that an error it throws is told to the user instead of leaving
    // the signal.
    connect(btnCerrar, &QPushButton::clicked, this, Guarded([this] { btnCerrarClick(); }));
    connect(btnExcel, &QPushButton::clicked, this, Guarded([this] { btnExcelClick(); }));
    // Only a running background load can be cancelled; its end then arrives through LoadFinished.
    connect(btnCancelarCarga, &QPushButton::clicked, this, [this] {
        if (fLoading)
            fLoading->job.cancel();
    });
    // A sort or a filter asked for while the rows load waits for the last of them.
    view->setWhenReordering([this] {
        bool ready = false;
        // When WaitForData throws, Guarded tells the error and ready stays false, so the
        // reordering does not happen.
        Guarded([this, &ready] { ready = WaitForData(); })();
        return ready;
    });
    connect(cxPageControl1, &QTabWidget::currentChanged, this,
            Guarded([this] { cxPageControl1Change(); }));
    connect(edFichero, &widgets::TButtonEdit::buttonClicked, this,
            Guarded([this] { edFicheroPropertiesButtonClick(); }));
    connect(edFichero, &QLineEdit::textChanged, this,
            Guarded([this] { edFicheroPropertiesEditValueChanged(); }));
    connect(edSeparador, &widgets::TDropDownCombo::closedUp, this,
            Guarded([this] { edItemPropertiesCloseUp(); }));
    // Typed separators are checked when editing ends; a pick from the list goes through closedUp
    // instead.
    connect(edSeparador->lineEdit(), &QLineEdit::editingFinished, this,
            Guarded([this] { edItemPropertiesValidate(); }));
    connect(edColumnas, &widgets::TCheckListBox::tickClicked, this,
            Guarded([this] { edColumnasEditValueChanged(); }));
    connect(cxButton1, &QPushButton::clicked, this, Guarded([this] { cxButton1Click(); }));
    connect(btnSumatoriosEliminar, &QPushButton::clicked, this,
            Guarded([this] { btnSumatoriosEliminarClick(); }));
    connect(liSumatorios, &QListWidget::itemSelectionChanged, this,
            Guarded([this] { liSumatoriosClick(); }));
    connect(liSumatoriosColumnas, &widgets::TCheckListBox::tickClicked, this,
            Guarded([this] { liSumatoriosColumnasClickCheck(); }));
    connect(cxLabel4, &QLabel::linkActivated, this, Guarded([this] { cxLabel4Click(); }));
    connect(acUpdate, &QAction::triggered, this, Guarded([this] { acUpdateExecute(); }));
    connect(acAcercaDe, &QAction::triggered, this, Guarded([this] { acAcercaDeExecute(); }));
}

// --- Opening and closing -------------------------------------------------------

void TMain::FormCreate() {
    cxPageControl1->setCurrentWidget(tabConfiguracion);
    // No list until one is read: closing without one keeps the remembered ticks.
    fColumnas.reset();
    // Generation stays off until the data page is current (see cxPageControl1Change).
    btnExcel->setEnabled(false);
    btnSumatoriosEliminar->setEnabled(false);
    // The sum's column list stays hidden until a sum is selected.
    liSumatoriosColumnas->hide();
    cxPageControl1->setFocus();
}

void TMain::FormShow() {
    // Only the first show prepares the window; later shows change nothing.
    if (fPrepared)
        return;
    fPrepared = true;
    PrepareWindow();
}

void TMain::PrepareWindow() {
    setWindowTitle(fServices.software->Title + QLatin1Char(' ') + fServices.software->VerUser);
    // Enter and the arrows keep their usual meaning in this window's controls.
    setKeyPreview(false);
    try {
        LoadConversionSettings();
        // Columns are read only when the remembered file exists; otherwise the list stays empty
        // and the data page is disabled.
        if (!FileNotFound(FileBoxPath()))
            LoadColumns();
        EnableDataTab();
    } catch (...) {
        // The update checks start whatever happened; the error is then shown.
        emit windowPrepared();
        widgets::ShowException(std::current_exception());
        return;
    }
    emit windowPrepared();
}

void TMain::FormClose(TCloseAction& action) {
    // A close during long work (the session ends, the program is asked to quit) stops the
    // work first, so nothing is left half-written and the settings are saved whole.
    if (fLoading)
        CloseDataTable();
    if (IsJobRunning())
        CancelRunningJobs();
    if (!SaveConversionSettings()) {
        // When the save fails and the user does not agree to close without it, the window stays
        // open.
        action = caNone;
        return;
    }
    if (!fUpdates)
        return;
    // A check or a download still running is cut short; a downloaded setup is handed over.
    fUpdates->Stop();
    // The setup runner is launched only when a downloaded setup is to be run.
    if (fUpdates->RunSetup())
        fUpdates->LaunchRunner();
}

bool TMain::SaveConversionSettings() {
    try {
        fSettings.WritePath(edFichero->text());
        fSettings.WriteSeparator(edSeparador->currentText());
        // A file that could not be read now (deleted, on a drive not plugged in, empty
        // while another program rewrites it) must not cost the ticks remembered for it.
        if (fColumnas && !fColumnas->isEmpty())
            fSettings.WriteTicks(*fColumnas, edColumnas->ticks());
        return true;
    } catch (const Error& error) {
        ShowError(error.message());
        // Yes closes without the settings; No keeps the window open, because the caller sets
        // caNone.
        return AskYesNo(QStringLiteral("¿Desea cerrar sin guardar la configuración?"));
    }
}

void TMain::LoadConversionSettings() {
    edFichero->setText(fSettings.ReadPath());
    // Kept as the last accepted separator, which is put back when a typed one is refused.
    fSeparatorAccepted = fSettings.ReadSeparator();
    edSeparador->setEditText(fSeparatorAccepted);
    liSumatorios->clear();
    liSumatorios->addItems(fSums.names());
    // At this point no columns are read yet, so the sum column list starts empty; LoadColumns
    // refills it once ticks are restored.
    FillSumColumns();
}

void TMain::btnCerrarClick() {
    close();
}

// --- Columns ---------------------------------------------------------------------

char32_t TMain::Separator() const {
    // Loading uses the combo's current text, not fSeparatorAccepted.
    return CsvSeparatorFromText(edSeparador->currentText());
}

QString TMain::FileBoxPath() const {
    // The path in the box is taken relative to the configuration's folder.
    return fSettings.FromConfigFolder(edFichero->text());
}

void TMain::LoadColumns() {
    // Taken before clearing: if any column was ticked, the data table, the data tab and the sum
    // columns must be reset even when no new list follows.
    const bool hadTicks = edColumnas->anyTicked();
    edColumnas->setCaptions({});
    fColumnas.reset();
    if (hadTicks)
        edColumnasEditValueChanged();
    if (FileNotFound(FileBoxPath())) {
        // Silent for a name being typed or a file gone; a device or a pipe is told.
        if (const QString message = NotACsvFileMessage(CsvFileName(FileBoxPath()));
            !message.isEmpty())
            throw Error(message);
        return;
    }
    // The remembered ticks for this file come from fSettings along with the header's captions.
    const ColumnList columns = ReadColumnList(CsvFileName(FileBoxPath()), Separator(), fSettings);
    fColumnas = columns.captions;
    edColumnas->setCaptions(columns.captions);
    edColumnas->setTicks(columns.ticks);
    // Restored ticks reset the data table and refill the sum columns for the new list.
    if (columns.anyTicked())
        edColumnasEditValueChanged();
}

bool TMain::EnableDataTab() {
    const bool anyTicked = edColumnas->anyTicked();
    // The data page can be opened only while at least one column is ticked.
    cxPageControl1->setTabEnabled(cxPageControl1->indexOf(tabDatos), anyTicked);
    if (!anyTicked)
        cxPageControl1->setCurrentWidget(tabConfiguracion);
    return anyTicked;
}

void TMain::edFicheroPropertiesButtonClick() {
    // An empty box starts the chooser in the program's folder; otherwise it starts in the folder
    // of the file named there.
    const QString startFolder = edFichero->text().isEmpty()
                                    ? fServices.software->Directory
                                    : QFileInfo(CsvFileName(FileBoxPath())).path();
    const QString chosen = fServices.chooseCsvFile(this, startFolder);
    // A device or pipe that was chosen is refused with its message; an empty or vanished choice is
    // ignored silently.
    if (const QString message = NotACsvFileMessage(chosen); !message.isEmpty())
        throw Error(message);
    if (chosen.isEmpty() || FileNotFound(chosen))
        return;
    SelectCsvFile(chosen);
}

void TMain::SelectCsvFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Setting the text the box already shows fires no textChanged, so the reload is called
    // directly.
    if (absolute != edFichero->text())
        edFichero->setText(absolute);
    else
        edFicheroPropertiesEditValueChanged();
}

void TMain::OpenCsvFile(const QString& path) {
    // A dropped path is checked in full before it is selected, unlike the chooser's path.
    if (const QString problem = CsvFileProblem(path); !problem.isEmpty())
        throw Error(problem);
    SelectCsvFile(path);
}

void TMain::dragEnterEvent(QDragEnterEvent* event) {
    // The drop is offered only when SingleDroppedFile finds a path in it.
    if (!SingleDroppedFile(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void TMain::dropEvent(QDropEvent* event) {
    const QString path = SingleDroppedFile(event->mimeData()->urls());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Told, not thrown: the drop's caller is the platform's drag and drop.
    widgets::Guarded([this, path] { OpenCsvFile(path); })();
}

void TMain::edFicheroPropertiesEditValueChanged() {
    LoadColumns();
    EnableDataTab();
}

void TMain::edItemPropertiesCloseUp() {
    // A pick from the list is accepted at once and reloads the columns with the new separator.
    fSeparatorAccepted = edSeparador->currentText();
    LoadColumns();
}

void TMain::edItemPropertiesValidate() {
    const QString problem = ValidateSeparatorText(edSeparador->currentText());
    if (problem.isEmpty()) {
        fSeparatorAccepted = edSeparador->currentText();
        return;
    }
    // The refused text is replaced by the last accepted one, so nothing else reads it.
    edSeparador->setEditText(fSeparatorAccepted);
    ShowError(problem);
}

void TMain::edColumnasEditValueChanged() {
    // Any tick change drops the loaded data, whose columns no longer match.
    CloseDataTable();
    EnableDataTab();
    FillSumColumns();
}

// --- The page "Datos" ------------------------------------------------------------

void TMain::cxPageControl1Change() {
    const bool datos = cxPageControl1->currentWidget() == tabDatos;
    // Generation is possible only from the data page.
    btnExcel->setEnabled(datos);
    if (datos)
        tabDatosShow();
}

void TMain::tabDatosShow() {
    // An open table, whether full or still loading, is kept; only a change of file, separator or
    // ticks closes it.
    if (fDatos.isOpen())
        return;
    BuildDataTable();
    LoadData();
}

void TMain::CloseDataTable() {
    StopLoading();
    // The view lets go of the tables before they are closed.
    view->setTable(nullptr);
    fDatos.close();
    fFirstRows.close();
}

void TMain::BuildDataTable() {
    CloseDataTable();
    // Opened with every caption and its ticks; LoadData fills the rows.
    fDatos.open(edColumnas->captions(), edColumnas->ticks());
}

DataWarnings TMain::LoadRequested(DataTable& table, const LoadRequest& request,
                                  const threads::JobControl& control) {
    // Load progress goes to the job's control, which hands it to the progress window or to the
    // load bar.
    return tabulix::LoadData(
        table, request.path, request.separator, request.ticks,
        [&control](double share) { control.report(share); }, request.marks, request.dates);
}

void TMain::LoadData() {
    // Built on the window's thread, so the settings read here hold for the whole load.
    const LoadRequest request{CsvFileName(FileBoxPath()), Separator(), edColumnas->ticks(),
                              fSettings.ReadDecimalMarkRule(), fSettings.ReadDateRule()};
    // A file longer than kFirstRows shows its first rows and loads the rest in the background; a
    // shorter file, or one whose first rows failed, loads whole below.
    if (ShowFirstRows(request)) {
        StartLoading(request);
        return;
    }
    DataWarnings warnings;
    // The job captures warnings and request by reference; both live until RunWithProgress returns.
    threads::BackgroundJob job([&](const threads::JobControl& control) {
        warnings = LoadRequested(fDatos, request, control);
    });
    bool loaded = false;
    try {
        loaded = RunWithProgress(job, QStringLiteral("Cargando los datos..."), true);
    } catch (...) {
        // The rows read before the failure stay shown.
        view->setTable(&fDatos);
        throw;
    }
    if (!loaded) {
        // Cancelled: nothing half-loaded stays, and the next visit loads again.
        CloseDataTable();
        cxPageControl1->setCurrentWidget(tabConfiguracion);
        return;
    }
    view->setTable(&fDatos);
    // Warnings are shown after the table, so the user sees the rows they concern.
    ShowWarnings(warnings);
}

bool TMain::ShowFirstRows(const LoadRequest& request) {
    try {
        fFirstRows.open(edColumnas->captions(), request.ticks);
        if (LoadFirstRows(fFirstRows, request.path, request.separator, request.ticks, kFirstRows,
                          request.marks, request.dates)) {
            view->setTable(&fFirstRows);
            return true;
        }
    } catch (const Error&) {
        // The whole load that follows tells the user what failed.
    }
    // Closed whenever it is not shown: after an error, and for a file short enough to load whole.
    fFirstRows.close();
    return false;
}

void TMain::StartLoading(const LoadRequest& request) {
    // request is captured by copy, since the load outlives this call.
    fLoading =
        std::make_unique<BackgroundLoad>([this, request](const threads::JobControl& control) {
            return LoadRequested(fDatos, request, control);
        });
    threads::BackgroundJob& job = fLoading->job;
    pbCarga->setValue(0);
    connect(&job, &threads::BackgroundJob::progressChanged, pbCarga,
            [this](double share) { pbCarga->setValue(int(share * 100)); });
    // Queued: the outcome is taken after the job's signal, which may delete the job.
    connect(&job, &threads::BackgroundJob::finished, this,
            widgets::Guarded([this] { LoadFinished(); }), Qt::QueuedConnection);
    pnCarga->show();
    job.start();
}

void TMain::LoadFinished() {
    // A stopped load's end, or one that WaitForData takes itself.
    if (!fLoading || !fLoading->job.isFinished() || fWaitingForLoad)
        return;
    TakeLoadedData();
}

bool TMain::TakeLoadedData() {
    // Taking the load out of fLoading first means LoadFinished and StopLoading see no load while
    // this runs; the job goes when this returns, after its warnings are read.
    const std::unique_ptr<BackgroundLoad> load = std::move(fLoading);
    pnCarga->hide();
    // fDatos may have been closed while the load ran; either way the partial rows are dropped.
    if (load->job.wasCancelled() || !fDatos.isOpen()) {
        // Nothing half-loaded stays, and the next visit loads again.
        CloseDataTable();
        cxPageControl1->setCurrentWidget(tabConfiguracion);
        return false;
    }
    // The view moves to the full table before fFirstRows, which it was showing, is closed.
    view->extendTable(&fDatos);
    fFirstRows.close();
    // A failure is rethrown only after the rows read before it are shown, so the user sees both.
    load->job.rethrowIfFailed();
    ShowWarnings(load->warnings);
    return true;
}

bool TMain::WaitForData() {
    if (fLoading) {
        // Makes LoadFinished ignore the job's end while this wait runs, leaving the outcome to
        // this call.
        fWaitingForLoad = true;
        try {
            // Its result is not used: a cancel is found in TakeLoadedData through wasCancelled.
            RunWithProgress(fLoading->job, QStringLiteral("Cargando los datos..."), true);
        } catch (...) {
            // Told below, once the rows read before the failure are shown.
        }
        fWaitingForLoad = false;
        if (fLoading)
            return TakeLoadedData();
    }
    // With no load running, the data is ready only if the table is open.
    return fDatos.isOpen();
}

void TMain::StopLoading() {
    if (!fLoading)
        return;
    // Cancels and waits, so the job no longer writes into fDatos when CloseDataTable closes it.
    fLoading->job.cancelAndWait();
    // A wait under way holds the job: it takes the outcome once its window is gone.
    if (fWaitingForLoad)
        return;
    fLoading.reset();
    pnCarga->hide();
}

void TMain::ShowWarnings(const DataWarnings& warnings) {
    // An empty description means there is nothing to tell.
    const QString text = DescribeWarnings(warnings, WarningAudience::waWindow);
    if (!text.isEmpty())
        platform::CurrentMessagePresenter().showPlain(text);
}

// --- Sums --------------------------------------------------------------------------

QString TMain::SelectedSum() const {
    const QList<QListWidgetItem*> selected = liSumatorios->selectedItems();
    // A null string, not an empty one, means no selection, and callers test isNull.
    return selected.isEmpty() ? QString() : selected.constFirst()->text();
}

void TMain::cxButton1Click() {
    if (!ekDlgInput1->Execute(QStringLiteral("Nueva Columna")))
        return;
    // A name that cannot be stored is refused with its reason; one that exists in any
    // letter case changes nothing.
    if (!fSums.add(ekDlgInput1->Input().toString()))
        return;
    // The name as stored (blanks around it are not kept).
    auto* item = new QListWidgetItem(fSums.names().constLast(), liSumatorios);
    liSumatorios->setCurrentItem(item);
    // Shows the new sum's column list with its ticks.
    liSumatoriosClick();
}

void TMain::btnSumatoriosEliminarClick() {
    const QString name = SelectedSum();
    if (!name.isNull() && AskYesNo(QStringLiteral("¿Desea eliminar el sumatorio seleccionado?"))) {
        fSums.remove(name);
        // Deleting the item also removes it from the list widget.
        delete liSumatorios->selectedItems().constFirst();
        liSumatorios->clearSelection();
        liSumatorios->setCurrentItem(nullptr);
    }
    // Whether or not a sum was removed, the button follows the selection that remains.
    btnSumatoriosEliminar->setEnabled(!SelectedSum().isNull());
}

void TMain::liSumatoriosClick() {
    const QString name = SelectedSum();
    btnSumatoriosEliminar->setEnabled(!name.isNull());
    if (name.isNull())
        return;
    liSumatoriosColumnas->show();
    ShowSumColumns(name);
}

void TMain::ShowSumColumns(const QString& name) {
    // ticksOf gives the selected sum's ticks for the captions now in the list.
    liSumatoriosColumnas->setTicks(fSums.ticksOf(name, liSumatoriosColumnas->captions()));
}

void TMain::liSumatoriosColumnasClickCheck() {
    const QString name = SelectedSum();
    if (!name.isNull())
        fSums.storeTicks(name, liSumatoriosColumnas->captions(), liSumatoriosColumnas->ticks());
}

void TMain::FillSumColumns() {
    QStringList ticked;
    // Only ticked columns can be summed, so only they are listed.
    for (int i = 0; i < edColumnas->count(); ++i)
        if (edColumnas->isTicked(i))
            ticked.append(edColumnas->item(i)->text());
    liSumatoriosColumnas->setCaptions(ticked);
    // Hidden until a sum is selected again, since no sum's ticks are shown now.
    liSumatoriosColumnas->hide();
}

// --- The workbook ------------------------------------------------------------------

void TMain::btnExcelClick() {
    GenerateWorkbook();
}

void TMain::GenerateWorkbook() {
    // Opens and loads the data if the page was never shown, then waits for a background load; a
    // cancel or a closed table ends here.
    tabDatosShow();
    if (!WaitForData())
        return;
    const QString output =
        GeneratedWorkbookPath(fServices.workbookFolder, CsvFileName(FileBoxPath()));
    // Config.ini is read here, on this thread; the job works on the values.
    const std::vector<SumDefinition> sums = fSettings.ReadSums();
    WorkbookReport report;
    // The row order and visible columns are copied when the job is made, so the job keeps working
    // on the layout the grid had when generation began.
    threads::BackgroundJob job([&, order = view->rowOrder(), columns = view->visibleColumns()](
                                   const threads::JobControl& control) {
        report = WriteTableWorkbook(output, fDatos, order, columns, sums,
                                    [&](double share) { control.report(share); });
    });
    // The texts follow the work: the sheet's rows, then the file's final form.
    connect(&job, &threads::BackgroundJob::progressChanged, this, [](double share) {
        // Shares from 0.99 up switch the text to the formatting step.
        ShowProcessText(share < 0.99 ? QStringLiteral("Generando excel...")
                                     : QStringLiteral("Aplicando formato..."));
    });
    // A cancel ends here without recording or opening the workbook.
    if (!RunWithProgress(job, QStringLiteral("Creando Excel..."), true))
        return;
    // Recorded only after a successful generation.
    fLastWorkbook = output;
    ShowWarnings(report.warnings);
    if (!fServices.openDocument(output))
        platform::CurrentMessagePresenter().showPlain(
            QStringLiteral("No se ha encontrado ningún programa para abrir el libro. "
                           "Se ha guardado en:\n") +
            QDir::toNativeSeparators(output));
}

void TMain::cxLabel4Click() {
    OpenMakerWebPage();
}

void TMain::acUpdateExecute() {
    if (fUpdates)
        fUpdates->acUpdateExecute();
}

void TMain::acAcercaDeExecute() {
    TAcercaDe::Execute(*fServices.software, this);
}

} // namespace tabulix
