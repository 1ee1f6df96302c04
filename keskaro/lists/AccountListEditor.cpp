/*
 * Shows the accounts known to MainContext in a small modal window and adds, deletes or exports one
 * through a right-click menu. ShowModal fills the list through FormActivate before the event loop
 * starts, and the menu actions reach their handlers through connectGuarded. Adding and deleting
 * work directly on the account folder, then call refreshLists so that MainContext and the list
 * follow the disk. Nothing is held back until closing, so there is no save step.
 */
#include "AccountListEditor.h"

#include "AccountFiles.h"
#include "Accounts.h"
#include "AutomaticBackup.h"
#include "Dialogs.h"
#include "ExportCommands.h"
#include "Guard.h"
#include "MainContext.h"
#include "Paths.h"
#include "PopupList.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

AccountListEditor::AccountListEditor(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Modifier, ajouter un compte"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Label1 =
        new QLabel(QStringLiteral("Pour ajouter, ou modifier un compte,  clique droit "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(3, 3);
    Label1->adjustSize();
    Label2 = new QLabel(QStringLiteral("avec la souris."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->adjustSize();
    // With this desktop's fonts the first line may be taller than the place left for it.
    Label2->move(2, qMax(16, Label1->geometry().bottom() + 1));

    // The list starts below the second label wherever the font pushed it. With labels 16 pixels
    // high, the first covers y 3 to 18, the second starts at 19 and ends at 34, so top is 36 and
    // the window is 173 high.
    const int top = qMax(31, Label2->geometry().bottom() + 2);
    const int width = qMax(251, Label1->geometry().right() + 4);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(0, top, width, 138);
    setFixedSize(width, top + 137);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Ajouterunecategorie1 = PopupMenu1->addAction(QStringLiteral("&Ajouter un compte"));
    Ajouterunecategorie1->setObjectName(QStringLiteral("Ajouterunecategorie1"));
    Supprimercettecategorie1 = PopupMenu1->addAction(QStringLiteral("&Supprimer ce compte"));
    Supprimercettecategorie1->setObjectName(QStringLiteral("Supprimercettecategorie1"));
    QAction* separator = PopupMenu1->addSeparator();
    Exportercecompte1 = PopupMenu1->addAction(QStringLiteral("E&xporter ce compte..."));
    Exportercecompte1->setObjectName(QStringLiteral("Exportercecompte1"));
    attachRowPopup(ListBox1, PopupMenu1, {Supprimercettecategorie1, separator, Exportercecompte1});

    connectGuarded(Ajouterunecategorie1, &QAction::triggered, this, m_dialogs,
                   [this] { Ajouterunecategorie1Click(); });
    connectGuarded(Supprimercettecategorie1, &QAction::triggered, this, m_dialogs,
                   [this] { Supprimercettecategorie1Click(); });
    connectGuarded(Exportercecompte1, &QAction::triggered, this, m_dialogs,
                   [this] { Exportercecompte1Click(); });
}

int AccountListEditor::ShowModal() {
    FormActivate();
    return m_dialogs.exec(*this);
}

// Empty names are skipped and repeated ones shown once, in order of first appearance: "A", "",
// "B", "A" gives the rows A and B. A row number is therefore no index into m_main.accounts(), and
// the handlers work from the text of the row.
void AccountListEditor::FormActivate() {
    ListBox1->clear();
    QStringList shown;
    for (const QString& account : m_main.accounts()) {
        if (!account.isEmpty() && !shown.contains(account))
            shown << account;
    }
    ListBox1->addItems(shown);
}

void AccountListEditor::refreshLists() {
    // The reload has to come first, because FormActivate reads the names held by MainContext and
    // not the folder.
    m_main.reloadAccounts();
    FormActivate();
}

void AccountListEditor::Ajouterunecategorie1Click() {
    bool ok = false;
    const QString name = m_dialogs.input(this, QStringLiteral("Ajouter un compte"),
                                         QStringLiteral("Nom du nouveau compte"), QString(), &ok);
    if (!ok)
        return;
    const QString folder = engine::Paths::compteFolder();
    // The new name is checked against the names read from the folder at this moment, not against
    // the rows on show. An empty refusal means that the name is accepted.
    const QString refusal = engine::accountNameRefusal(name, engine::accountNames(folder));
    if (!refusal.isEmpty()) {
        m_dialogs.error(this, refusal);
        return;
    }
    engine::copyAccountFile(engine::Paths::modelFolder(), engine::ModelTableBase,
                            QDir(folder).filePath(name));
    refreshLists();
}

void AccountListEditor::Supprimercettecategorie1Click() {
    const int row = selectedRow(ListBox1);
    if (row < 0) {
        m_dialogs.error(this, QStringLiteral("Sélectionnez d'abord un compte dans la liste."));
        return;
    }
    const QString name = ListBox1->item(row)->text();
    // The order of the && matters: the backup step runs only after a Yes, and the account is
    // removed only if that step returned true. The list is reloaded below in every case, including
    // after a No.
    if (m_dialogs.question(this, QStringLiteral("Voulez-vous vraiment supprimer le compte: ") +
                                     name + QStringLiteral("?")) == Dialogs::Answer::Yes &&
        AutomaticBackup::avantCommande(
            m_dialogs, this, QStringLiteral("avant la suppression du compte « %1 »").arg(name)))
        engine::removeAccount(engine::Paths::compteFolder(), name);
    refreshLists();
}

void AccountListEditor::Exportercecompte1Click() {
    // A negative row means that nothing is selected; it must be caught before item(row) is
    // dereferenced.
    const int row = selectedRow(ListBox1);
    if (row < 0) {
        m_dialogs.error(this, QStringLiteral("Sélectionnez d'abord un compte dans la liste."));
        return;
    }
    exporterCompte(ListBox1->item(row)->text(), m_dialogs, this);
}
