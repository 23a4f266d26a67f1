#pragma once

#include "TDataQuery.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;
class TDBDataModule;
class TQueryResultModel;

// "数据查询": one condition on any table of any system, with a catalogue of its
// own so the main window's open system stays as it is. The rules live in
// TDataQuery; the window only fills its lists and shows the result.
//
// The main window opens it modally from "高级查找..." with what it holds:
//     TFormQuery::Run(session.ProgramFolder, session.Systems, session.ViewRecFlag, db, this);
class TFormQuery : public QDialog {
    Q_OBJECT

public:
    // What a double click on a result row asks of the main window: to select
    // the record of table `table` of system `system` whose key is `key`.
    using RecordChosen = std::function<void(int system, int table, const QString& key)>;

    TFormQuery(const QString& programFolder, const TSystemList& systems, const QString& viewRecFlag,
               TDBDataModule& db, QWidget* parent = nullptr);

    // Shows the window modally until "关闭" or the window's close button.
    static void Run(const QString& programFolder, const TSystemList& systems,
                    const QString& viewRecFlag, TDBDataModule& db, QWidget* parent = nullptr,
                    const RecordChosen& chosen = {});

    void FormCreate();
    void ComboBoxSystemChange();
    void ComboBoxTableChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // A click on a column's header sorts the rows by it; a second reverses.
    void ListviewDetailColumnClick(int column);
    // "导出...": the result as shown, to a .xlsx or .csv file the user names.
    void SpeedButtonExportClick();
    // Ctrl+C in the list: the selected rows, with the header, as
    // tab-separated text on the clipboard.
    void ListviewDetailCopy();
    // A double click on a row: the record goes to RecordChosen, when the
    // table lists its key field; the window stays open.
    void ListviewDetailDblClick(const QModelIndex& index);
    RecordChosen OnRecordChosen;

    TDataQuery& Query() { return query_; }
    TQueryResultModel& Result() { return *result_; }

    QGroupBox* GroupBoxOptions;
    QGroupBox* GroupBoxRun;
    QComboBox* ComboBoxSystem;
    QComboBox* ComboBoxTable;
    QComboBox* ComboBoxField;
    QComboBox* ComboBoxCondi;
    QLineEdit* EditValue;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QTreeView* ListviewDetail;
    QLabel* LabelSum;
    QToolButton* SpeedButtonExport;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowResult(TQueryResult result);

    TDataQuery query_;
    TQueryResultModel* result_;
    // Where the rows shown came from.
    int resultSystem_ = -1;
    int resultTable_ = -1;
    int resultKeyField_ = -1;
};
