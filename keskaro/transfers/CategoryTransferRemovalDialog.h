#pragma once

#include "Table.h"

#include <QDialog>

class Dialogs;
class MainContext;
class QComboBox;
class DatePicker;
class QLabel;
class QPushButton;
class QTableView;
namespace engine {
class TableModel;
}

// Lists the transfers between categories and removes a whole series, a series from
// one occurrence on, or one occurrence (both of its rows).
class CategoryTransferRemovalDialog : public QDialog {
    Q_OBJECT
public:
    CategoryTransferRemovalDialog(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    int ShowModal();

    void FormCreate();
    void FormActivate();
    void DateTimeDebutChange();
    void DateTimeFinChange();
    void BitBtn1Click();

private:
    // The grid's model, a child of the window (see TableModel.h), owns the transfers listed.
    engine::TableModel* m_model;

public:
    engine::Table& TableVir;

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    DatePicker* DateTimeDebut = nullptr;
    QLabel* Label2 = nullptr;
    DatePicker* DateTimeFin = nullptr;
    QTableView* DBGrid1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void showFirstRow();
    Dialogs& m_dialogs;
};
