#pragma once

#include "engine/ConversionSettings.h"
#include "engine/DataTable.h"
#include "engine/DataWarnings.h"
#include "engine/SumsEditor.h"
#include "environment/ekEntornoClassGui.h"
#include "update/UpdateScheduler.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace tabulix {

class TPreviewGrid;
class TekDlgInput;
namespace platform {
class TIniFile;
} // namespace platform
namespace threads {
class JobControl;
} // namespace threads
namespace widgets {
class TButtonEdit;
class TCheckListBox;
class TDropDownCombo;
class TMenuBar;
} // namespace widgets

// What the main window works with, all given by whoever makes it (the program's start-up,
// or a test with temporary folders): the window reads no program-wide record.
struct TMainServices {
    platform::TIniFile* config = nullptr; // Config.ini; required
    QString workbookFolder;               // where generated workbooks go; required
    // The program's title, versions and folders (its per-user folder keeps the window's
    // place; its own folder is where the file dialog starts); required.
    const tSoftware* software = nullptr;
    // The CSV chosen in the file dialog (empty when cancelled); empty: Qt's file dialog.
    std::function<QString(QWidget* parent, const QString& startFolder)> chooseCsvFile;
    // Opens a generated workbook with the desktop's program; false when nothing can.
    // Empty: the desktop's opener.
    std::function<bool(const QString& path)> openDocument;
    // The update component the window's checks use; null: the window makes no checks.
    TekUpdate* update = nullptr;
    UpdateScheduler::Timing updateTiming;
};

// The program's main window: choose a CSV file and its separator, tick columns,
// define sums, preview the rows and generate the workbook. The work itself is in
// the core library; the handlers here only connect it to the controls.
class TMain : public TForm {
    Q_OBJECT

public:
    // Throws tabulix::Error when a required service is missing.
    explicit TMain(TMainServices services, QWidget* parent = nullptr);
    ~TMain() override;

    // The controls, named as in the window's design.
    widgets::TMenuBar* mainMenu = nullptr;
    QAction* acUpdate = nullptr;
    QAction* acAcercaDe = nullptr;
    widgets::TButtonEdit* edFichero = nullptr;
    widgets::TDropDownCombo* edSeparador = nullptr;
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* tabConfiguracion = nullptr;
    QWidget* tabDatos = nullptr;
    QWidget* tabSumarFilas = nullptr;
    widgets::TCheckListBox* edColumnas = nullptr;
    TPreviewGrid* view = nullptr;
    // Under the grid while a large file's rows load behind its first ones.
    QWidget* pnCarga = nullptr;
    QProgressBar* pbCarga = nullptr;
    QPushButton* btnCancelarCarga = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* btnSumatoriosEliminar = nullptr;
    QListWidget* liSumatorios = nullptr;
    widgets::TCheckListBox* liSumatoriosColumnas = nullptr;
    QLabel* cxLabel4 = nullptr;
    QPushButton* btnExcel = nullptr;
    QPushButton* btnCerrar = nullptr;
    TekDlgInput* ekDlgInput1 = nullptr;

    // The page's table. While a large file loads (isLoadingData), the grid shows the
    // file's first rows from a table of their own and this one fills on a thread: it
    // must not be read until the load is over.
    const DataTable& clDatos() const { return fDatos; }
    bool isLoadingData() const { return fLoading != nullptr; }
    // The workbook written by the last "Generar Excel".
    const QString& lastWorkbook() const { return fLastWorkbook; }
    // The update checks, the download and the hand-off to the runner; null without an
    // update component.
    UpdateScheduler* updates() const { return fUpdates; }

    // Chooses the CSV file as if it had been picked in the file box: one named on the
    // command line or dropped on the window. Throws tabulix::Error, with the reason,
    // for anything that is not a file to read, and then changes nothing.
    void OpenCsvFile(const QString& path);

signals:
    // PrepareWindow has run (also when it failed): the update checks may start.
    void windowPrepared();

protected:
    void FormShow() override;
    void FormClose(TCloseAction& action) override;
    // One CSV file dropped on the window is chosen; the cursor refuses anything else.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildHeader();
    QWidget* BuildFilePanel();
    QWidget* BuildSumsPage();
    QWidget* BuildBottomRow();
    QWidget* BuildLoadBar(QWidget* page);
    void ConnectEvents();

    // Event handlers.
    void FormCreate();
    void btnCerrarClick();
    void btnExcelClick();
    void cxPageControl1Change();
    void tabDatosShow();
    void edFicheroPropertiesButtonClick();
    void edFicheroPropertiesEditValueChanged();
    void SelectCsvFile(const QString& path);
    void edItemPropertiesCloseUp();
    void edItemPropertiesValidate();
    void edColumnasEditValueChanged();
    void cxButton1Click();
    void btnSumatoriosEliminarClick();
    void liSumatoriosClick();
    void liSumatoriosColumnasClickCheck();
    void cxLabel4Click();
    void acUpdateExecute();
    void acAcercaDeExecute();

    // The work behind them.
    void PrepareWindow();
    void LoadConversionSettings();
    // False when the settings could not be written and the user chose to stay.
    bool SaveConversionSettings();
    void LoadColumns();
    bool EnableDataTab();
    void CloseDataTable();
    void BuildDataTable();
    void LoadData();
    // What a load of the page reads: the file, its separator, the ticks and the rules
    // its numbers and dates are read with.
    struct LoadRequest {
        QString path;
        char32_t separator;
        QList<bool> ticks;
        DecimalMarkRule marks;
        DateRule dates;
    };
    static DataWarnings LoadRequested(DataTable& table, const LoadRequest& request,
                                      const threads::JobControl& control);
    // The first rows of a file with more shown at once; false for a smaller file (or
    // one that cannot be read), which LoadData loads whole.
    bool ShowFirstRows(const LoadRequest& request);
    void StartLoading(const LoadRequest& request);
    // The load has ended: its outcome is taken, unless WaitForData is waiting for it.
    void LoadFinished();
    // Shows the whole table in place of its first rows and tells what the load found;
    // false when it was cancelled (the table is closed and the page left). Throws the
    // load's error, with the rows read before it shown.
    bool TakeLoadedData();
    // Waits for a load under way, with the progress window, and takes its outcome;
    // true when the whole table is there to use.
    bool WaitForData();
    // Cancels a load under way and waits for it to stop.
    void StopLoading();
    void ShowSumColumns(const QString& name);
    void FillSumColumns();
    void GenerateWorkbook();
    // The facts of a load or a generation the user should know, in one message.
    void ShowWarnings(const DataWarnings& warnings);
    QString SelectedSum() const;
    char32_t Separator() const;
    // The file box's path, a relative one taken from Config.ini's folder as the
    // converter takes "Ruta"; the text itself stays as typed.
    QString FileBoxPath() const;

    TMainServices fServices;
    ConversionSettings fSettings;
    SumsEditor fSums;
    // The header's column names; absent while no file is read. Only a list read from
    // the file replaces the remembered ticks on closing.
    std::optional<QStringList> fColumnas;
    DataTable fDatos;
    DataTable fFirstRows;
    // A large file's load under way, until its outcome is taken. After the tables: it
    // is stopped before they go.
    struct BackgroundLoad;
    std::unique_ptr<BackgroundLoad> fLoading;
    bool fWaitingForLoad = false;
    QString fSeparatorAccepted = QStringLiteral(",");
    QString fLastWorkbook;
    bool fPrepared = false;
    UpdateScheduler* fUpdates = nullptr;
};

} // namespace tabulix
