#pragma once

#include "Autostart.h"

#include <QDialog>
#include <memory>

class AmountField;
class Dialogs;
class MainContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// Set-up of the check that Veglinor runs at log-on: its settings in perso.ini and
// the desktop's log-on entry that starts it.
class StartupCheckSetupWindow : public QDialog {
    Q_OBJECT
public:
    StartupCheckSetupWindow(MainContext& main, Dialogs& dialogs, QWidget* parent = nullptr,
                            std::unique_ptr<engine::Autostart> autostart = {});
    ~StartupCheckSetupWindow() override;

    int ShowModal();

    // Handlers.
    void FormActivate();
    void Edit1KeyUp();
    // Writes the settings and makes or removes the log-on entry; false when it failed.
    bool BitBtn1Click();

    engine::Autostart& autostart() { return *m_autostart; }

private:
    // Controls, by their names.
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label2 = nullptr;
    AmountField* Edit1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* LabelMontant = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    MainContext& m_main;
    Dialogs& m_dialogs;
    std::unique_ptr<engine::Autostart> m_autostart;
};
