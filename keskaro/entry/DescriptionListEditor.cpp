/*
 * Edits the user's list of descriptions through a right-click menu on a list box. ShowModal()
 * fills the list from the settings, and the add, rename and delete handlers each save first and
 * then change the list box, so an error raised by the save leaves the rows as they were. The rows
 * must stay in the order of the stored list, because a rename passes its row number as the index.
 * The main window's description combo is refreshed once, when the box closes.
 */
#include "DescriptionListEditor.h"

#include "Dialogs.h"
#include "Guard.h"
#include "MainContext.h"
#include "PopupList.h"
#include "Settings.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>

DescriptionListEditor::DescriptionListEditor(MainContext& main, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Personnalisation du menu description "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(
        QStringLiteral("Pour ajouter, ou modifier une descripion clique droit avec la souris."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(4, 4);
    Label1->adjustSize();

    // The box widens when the font makes the label longer: a label 400 wide at x 4 has right()
    // 403, which gives 407, while one 300 wide leaves 327.
    const int width = qMax(327, Label1->geometry().right() + 4);
    const int top = Label1->geometry().bottom() + 4;
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The list takes what the label leaves of the fixed height: a label 13 high ends at 16, so the
    // list starts at 20 and is 157 high.
    ListBox1->setGeometry(0, top, width, 177 - top);
    setFixedSize(width, 177);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Ajouterunedescription1 = PopupMenu1->addAction(QStringLiteral("&Ajouter une description"));
    Ajouterunedescription1->setObjectName(QStringLiteral("Ajouterunedescription1"));
    Supprimercettedescription1 =
        PopupMenu1->addAction(QStringLiteral("&Supprimer cette description"));
    Supprimercettedescription1->setObjectName(QStringLiteral("Supprimercettedescription1"));
    Modifierlenomdecettedescription1 =
        PopupMenu1->addAction(QStringLiteral("&Modifier le nom de cette description"));
    Modifierlenomdecettedescription1->setObjectName(
        QStringLiteral("Modifierlenomdecettedescription1"));
    attachPopup(ListBox1, PopupMenu1);

    const auto handle = [this](QAction* action, void (DescriptionListEditor::*handler)()) {
        connectGuarded(action, &QAction::triggered, this, m_dialogs, handler);
    };
    handle(Ajouterunedescription1, &DescriptionListEditor::Ajouterunedescription1Click);
    handle(Supprimercettedescription1, &DescriptionListEditor::Supprimercettedescription1Click);
    handle(Modifierlenomdecettedescription1,
           &DescriptionListEditor::Modifierlenomdecettedescription1Click);
}

int DescriptionListEditor::ShowModal() {
    guarded(m_dialogs, this, [this]() { FormActivate(); });
    return m_dialogs.exec(*this);
}

void DescriptionListEditor::FormActivate() {
    ListBox1->clear();
    ListBox1->addItems(engine::Settings::userDescriptions());
}

void DescriptionListEditor::Ajouterunedescription1Click() {
    bool ok = false;
    const QString text =
        m_dialogs.input(this, QStringLiteral("Ajouter une description au menu"),
                        QStringLiteral("Nom de la description/référence:"), QString(), &ok);
    if (!ok || text.isEmpty())
        return;
    engine::Settings::addUserDescription(text);
    ListBox1->addItem(text);
}

void DescriptionListEditor::Modifierlenomdecettedescription1Click() {
    const int row = selectedRow(ListBox1);
    if (row < 0)
        return;
    const QString initial = ListBox1->item(row)->text();
    bool ok = false;
    QString text = m_dialogs.input(this, QStringLiteral("Renomer une description du menu"),
                                   QStringLiteral("Nouveau nom:"), initial, &ok);
    // After a cancel the old name is used, so the rename below writes the same text back.
    if (!ok)
        text = initial;
    if (text.isEmpty())
        return;
    engine::Settings::renameUserDescription(row, text);
    ListBox1->item(row)->setText(text);
}

void DescriptionListEditor::Supprimercettedescription1Click() {
    const int row = selectedRow(ListBox1);
    if (row < 0)
        return;
    const QString text = ListBox1->item(row)->text();
    if (m_dialogs.question(
            this, QStringLiteral("Voulez vous vraiment supprimer la categorie\n\r'") + text +
                      QStringLiteral("'") + QStringLiteral(" ?")) != Dialogs::Answer::Yes)
        return;
    // The row is left out by its number and not by its text, so a duplicate survives: deleting the
    // last of A, B, A keeps A, B.
    QStringList remaining;
    for (int other = 0; other < ListBox1->count(); ++other) {
        if (other != row)
            remaining << ListBox1->item(other)->text();
    }
    engine::Settings::saveUserDescriptions(remaining);
    // takeItem() gives the item up to the caller, who has to delete it.
    delete ListBox1->takeItem(row);
}

// The answer is true in every case: closing is not refused here.
bool DescriptionListEditor::FormCloseQuery() {
    guarded(m_dialogs, this, [this]() { m_main.RefreshComboDes(); });
    return true;
}

// Qt's dialogs turn both Esc and the close box into reject(), so the refresh is done here for
// both.
void DescriptionListEditor::reject() {
    if (FormCloseQuery())
        QDialog::reject();
}
