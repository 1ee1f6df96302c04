#pragma once

#include <QDialog>

class Dialogs;
class MainContext;
class QComboBox;
class QLabel;
class QPushButton;
// Asked for when a row of an automatic series is deleted from the statement: removes
// the whole series, the series from this occurrence on, or this occurrence only.
class SeriesRemovalDialog : public QDialog {
    Q_OBJECT
public:
    SeriesRemovalDialog(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr);

    // Opens modally on the series row of that identity in the account.
    int ShowModalOn(const QString& compte, qint64 rowId);

    void FormActivate();
    void BitBtn1Click();

signals:
    // Rows of the account were removed.
    void operationsSupprimees();

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    Dialogs& m_dialogs;
    QString m_compte;
    qint64 m_rowId = -1;
};
