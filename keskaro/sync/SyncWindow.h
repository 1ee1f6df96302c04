#pragma once

#include <QDialog>

class Dialogs;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class SyncSession;

// "Synchronisation" (menu Fichier): the shared folder and this computer's name, the last
// exchange with each other computer, what the last merge took in, the conflict copies set
// aside (offered again), and the exchange run on demand. Everything it does goes through the
// session (SyncSession).
class SyncWindow : public QDialog {
    Q_OBJECT
public:
    SyncWindow(SyncSession& session, Dialogs& dialogs, QWidget* parent);

    int ShowModal();

private:
    void refresh();
    void chooseFolder();
    void save();
    void synchronize();
    void mergeSetAside();

    SyncSession& m_session;
    Dialogs& m_dialogs;
    QLabel* m_explanation = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_choose = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_save = nullptr;
    QTableWidget* m_exchanges = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QLabel* m_copies = nullptr;
    QPushButton* m_mergeCopies = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_synchronize = nullptr;
    QPushButton* m_close = nullptr;
};
