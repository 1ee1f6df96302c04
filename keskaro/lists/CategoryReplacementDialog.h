#pragma once

#include <QDialog>
#include <QStringList>

class Dialogs;
class MainContext;
class QComboBox;
class QLabel;
class QPushButton;

// "Choix d'une catégorie": which category receives the operations of a category that
// is being deleted.
class CategoryReplacementDialog : public QDialog {
    Q_OBJECT
public:
    CategoryReplacementDialog(MainContext& main, Dialogs& dialogs, QWidget* parent);

    // The editor's list and the position of the category being deleted, which is
    // never offered.
    void setSource(const QStringList& entries, int deletedRow);
    // Accepted only when the user chose with OK.
    int ShowModal();
    // The category of the last OK (empty until the first).
    const QString& chosenCategory() const { return m_chosen; }

    void FormActivate();
    void BitBtn1Click();

private:
    // Controls, by their names.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboChoix = nullptr;
    QPushButton* BitBtn1 = nullptr;

    Dialogs& m_dialogs;
    QStringList m_entries;
    int m_deletedRow = -1;
    QString m_chosen;
};
