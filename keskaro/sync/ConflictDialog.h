#pragma once

#include "ThreeWayMerge.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class Dialogs;
class QLabel;
class QPushButton;
class QTableWidget;

// "Choix à faire": the operations that this computer and another one both changed, each
// its own way (or that one changed and the other removed), side by side; the user says
// for each which version to keep. Nothing is chosen in advance: "Appliquer" is offered
// once every row has its choice. On acceptance the plan given is settled.
class ConflictDialog : public QDialog {
    Q_OBJECT
public:
    ConflictDialog(engine::MergePlan& plan, const QString& other, QWidget* parent);

    // The choices made, one line each, for the summary of the exchange.
    QStringList choices() const;
    // Sets the choice of a row (tests and the two "all" buttons).
    void choose(int row, engine::Choice choice);

private:
    void updateApply();
    void apply();

    engine::MergePlan& m_plan;
    QString m_other;
    QList<engine::Conflict> m_conflicts;
    QLabel* m_explanation = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_allLocal = nullptr;
    QPushButton* m_allRemote = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};
