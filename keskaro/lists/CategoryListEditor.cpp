/*
 * Edits the category list in memory and, on closing, turns the edits into a mapping from old names
 * to final names that is applied to the operations. Each visible row points to a Record that
 * follows one category through renames and deletions, so the rows give the list to save and the
 * records give the mapping. The handlers change both and set m_modified. Closing goes through
 * reject and FormCloseQuery, which asks, has a backup made when names change, and calls
 * SauvCategories.
 */
#include "CategoryListEditor.h"

#include "AutomaticBackup.h"
#include "CategoryReplacement.h"
#include "CategoryReplacementDialog.h"
#include "Dialogs.h"
#include "Guard.h"
#include "MainContext.h"
#include "PopupList.h"
#include "Settings.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <algorithm>

CategoryListEditor::CategoryListEditor(MainContext& main, Dialogs& dialogs,
                                       CategoryReplacementDialog& choix, QWidget* parent)
    : QDialog(parent), m_main(main), m_dialogs(dialogs), m_choix(choix) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Modifier, ajouter une catégorie"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Label1 =
        new QLabel(QStringLiteral("Pour ajouter, ou modifier une categorie clique droit "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 8);
    Label1->adjustSize();
    Label2 = new QLabel(QStringLiteral("avec la souris."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(8, 24);
    Label2->adjustSize();

    const int width = qMax(253, Label1->geometry().right() + 8);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(0, 40, width, 137);
    setFixedSize(width, 177);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Ajouterunecategorie1 = PopupMenu1->addAction(QStringLiteral("&Ajouter une categorie"));
    Ajouterunecategorie1->setObjectName(QStringLiteral("Ajouterunecategorie1"));
    Supprimercettecategorie1 = PopupMenu1->addAction(QStringLiteral("&Supprimer cette categorie"));
    Supprimercettecategorie1->setObjectName(QStringLiteral("Supprimercettecategorie1"));
    Modifierlenomdecettecategorie1 =
        PopupMenu1->addAction(QStringLiteral("&Modifier le nom de cette categorie"));
    Modifierlenomdecettecategorie1->setObjectName(QStringLiteral("Modifierlenomdecettecategorie1"));
    attachPopup(ListBox1, PopupMenu1);

    const auto handle = [this](QAction* action, void (CategoryListEditor::*handler)()) {
        connectGuarded(action, &QAction::triggered, this, m_dialogs, handler);
    };
    handle(Ajouterunecategorie1, &CategoryListEditor::Ajouterunecategorie1Click);
    handle(Supprimercettecategorie1, &CategoryListEditor::Supprimercettecategorie1Click);
    handle(Modifierlenomdecettecategorie1,
           &CategoryListEditor::Modifierlenomdecettecategorie1Click);
}

int CategoryListEditor::ShowModal() {
    // FormActivate empties the rows, the records and m_modified before it reads the categories. If
    // the reading fails, the window still opens, with an empty list and nothing marked for saving.
    guarded(m_dialogs, this, [this]() { FormActivate(); });
    return m_dialogs.exec(*this);
}

void CategoryListEditor::FormActivate() {
    ListBox1->clear();
    m_records.clear();
    m_enregistre.clear();
    m_modified = false;
    // A change that a stopped save left pending is part of the list: the next save
    // continues from it.
    for (const QString& name : engine::savedCategories())
        addEntry(name, name);
}

int CategoryListEditor::addEntry(const QString& name, const QString& original) {
    // The item stores the index of its record, because rows shift when one is deleted and records
    // do not. After the deletion of row 0 out of three, row 0 holds record 1. Records must
    // therefore not be erased or reordered while items refer to them; FormActivate clears both
    // together.
    m_records.push_back({original, name, false, -1});
    auto* item = new QListWidgetItem(name, ListBox1);
    item->setData(Qt::UserRole, static_cast<int>(m_records.size() - 1));
    return ListBox1->row(item);
}

int CategoryListEditor::recordAt(int row) const {
    return ListBox1->item(row)->data(Qt::UserRole).toInt();
}

QStringList CategoryListEditor::entries() const {
    QStringList names;
    for (int row = 0; row < ListBox1->count(); ++row)
        names << ListBox1->item(row)->text();
    return names;
}

bool CategoryListEditor::nameRefused(const QString& name) {
    // The length counts UTF-16 units, as QString::size does, and a name of exactly
    // LargeurCategorie units is accepted.
    if (name.size() > engine::LargeurCategorie) {
        m_dialogs.error(this, QStringLiteral("Le nom d'une catégorie ne peut pas dépasser %1 "
                                             "caractères.\n\r« %2 » en a %3.")
                                  .arg(engine::LargeurCategorie)
                                  .arg(name)
                                  .arg(name.size()));
        return true;
    }
    // Categorie.ini keeps one name per line and drops blanks around it: such a name
    // would come back changed, and its operations would no longer match it.
    const bool control = std::any_of(name.cbegin(), name.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control || name.trimmed() != name) {
        m_dialogs.error(this, QStringLiteral("Le nom d'une catégorie ne peut pas contenir de "
                                             "caractère de contrôle, ni commencer ou finir "
                                             "par un blanc."));
        return true;
    }
    return false;
}

void CategoryListEditor::Ajouterunecategorie1Click() {
    bool ok = false;
    const QString name =
        m_dialogs.input(this, QStringLiteral("Ajouter une catégorie"),
                        QStringLiteral("Nom de la nouvelle catégorie:"), QString(), &ok);
    if (!ok || name.isEmpty())
        return;
    // The comparison is exact and case-sensitive, so "Auto" and "auto" can stand side by side.
    if (entries().contains(name)) {
        m_dialogs.error(this, QStringLiteral("Ce nom existe déjà !"));
        return;
    }
    if (nameRefused(name))
        return;
    // The empty original marks a category that has no earlier operations to move, and finalMapping
    // skips it. If "A" was deleted in favour of "B" and a new "A" is then added, the old
    // operations still go to "B".
    addEntry(name, QString());
    m_modified = true;
}

void CategoryListEditor::Modifierlenomdecettecategorie1Click() {
    const int row = selectedRow(ListBox1);
    if (row < 0) {
        m_dialogs.error(this, QStringLiteral("Sélectionnez d'abord une catégorie dans la liste."));
        return;
    }
    const QString initial = ListBox1->item(row)->text();
    bool ok = false;
    QString name = m_dialogs.input(this, QStringLiteral("Renommer une catégorie"),
                                   QStringLiteral("Nouveau nom:"), initial, &ok);
    if (!ok)
        name = initial;
    if (name.isEmpty())
        return;
    const QStringList names = entries();
    // The row being renamed is left out of the search, otherwise keeping its own name would count
    // as a duplicate.
    for (int other = 0; other < names.size(); ++other) {
        if (other != row && names[other] == name) {
            m_dialogs.error(this, QStringLiteral("Ce nom existe déjà!"));
            return;
        }
    }
    // An unchanged name is not checked again, so a category already in the list can keep a name
    // that the rules for new names would refuse.
    if (name != initial && nameRefused(name))
        return;
    // The item and the record must change together: entries() reads the names from the list,
    // finalName() from the records.
    ListBox1->item(row)->setText(name);
    m_records[recordAt(row)].current = name;
    m_modified = true;
}

void CategoryListEditor::Supprimercettecategorie1Click() {
    // A deleted category hands its operations to another one, so the last category has to stay.
    if (ListBox1->count() <= 1) {
        m_dialogs.error(this,
                        QStringLiteral("Vous devez avoir plus d'une categorie\n\rpour pouvoir "
                                       "en supprimer une."));
        return;
    }
    const int row = selectedRow(ListBox1);
    if (row < 0) {
        m_dialogs.error(this, QStringLiteral("Sélectionnez d'abord une catégorie dans la liste."));
        return;
    }
    const QString name = ListBox1->item(row)->text();
    if (m_dialogs.question(
            this, QStringLiteral("Voulez vous vraiment supprimer la categorie\n\r'") + name +
                      QStringLiteral("'") + QStringLiteral(" ?")) != Dialogs::Answer::Yes)
        return;

    // Closing the choice window without OK gives up the deletion.
    m_choix.setSource(entries(), row);
    if (m_choix.ShowModal() != QDialog::Accepted)
        return;
    // The choice comes back as a name and is looked up among the other rows. The receiver is kept
    // as a record index, not as a row, since removing the item below shifts the rows after it.
    // Without a match nothing is deleted.
    int receiver = -1;
    for (int other = 0; other < ListBox1->count(); ++other) {
        if (other != row && ListBox1->item(other)->text() == m_choix.chosenCategory()) {
            receiver = recordAt(other);
            break;
        }
    }
    if (receiver < 0)
        return;

    // The record is only marked and stays in the vector, because its original name is still needed
    // for the mapping and other deleted records may point to it. Its index has to be read while
    // the item still exists.
    Record& record = m_records[recordAt(row)];
    record.deleted = true;
    record.receiver = receiver;
    // takeItem gives up the list's ownership of the item, so it has to be deleted here.
    delete ListBox1->takeItem(row);
    m_modified = true;
}

// Follows the receivers from record to record. If A (0) goes to B (1), B is renamed C and then
// goes to D (2), record 0 leads to 1, then to 2, and the result is "D". A rename of the receiver
// after the deletion is thus taken into account.
QString CategoryListEditor::finalName(int record) const {
    // A receiver was alive when it was chosen, so the chain always ends on a live category.
    while (m_records[record].deleted)
        record = m_records[record].receiver;
    return m_records[record].current;
}

engine::CategoryMapping CategoryListEditor::finalMapping() const {
    engine::CategoryMapping mapping;
    // When the list held a name twice, a category that kept the name keeps its operations.
    for (int id = 0; id < static_cast<int>(m_records.size()); ++id) {
        // With two records read as "Auto", one of them renamed "Voiture", this pass enters Auto to
        // Auto and the next pass leaves that entry alone. If neither kept the name, the record
        // with the lower index decides.
        const Record& record = m_records[id];
        if (!record.original.isEmpty() && finalName(id) == record.original)
            mapping.insert(record.original, record.original);
    }
    for (int id = 0; id < static_cast<int>(m_records.size()); ++id) {
        const Record& record = m_records[id];
        if (!record.original.isEmpty() && !mapping.contains(record.original))
            mapping.insert(record.original, finalName(id));
    }
    return mapping;
}

void CategoryListEditor::SauvCategories() {
    const QStringList names = entries();
    const engine::CategoryMapping mapping = finalMapping();
    // Only the step from the last recorded mapping to the present one is recorded. On the first
    // save of a showing m_enregistre is empty.
    engine::saveCategoryReplacement(names, engine::etapeEntre(m_enregistre, mapping));
    // This is set as soon as the change is recorded and before the tables are rewritten. If
    // finishCategoryReplacement then throws, a second attempt starts from this mapping and does
    // not record the same change twice.
    m_enregistre = mapping;
    m_main.setCategories(names);
    // Every table is brought to every change recorded, those of a save that stopped
    // included; a table that fails stops the saving and the change stays recorded.
    engine::finishCategoryReplacement();
    // Reached only when every step above succeeded; after a failure the window still counts as
    // modified and closing asks again.
    m_modified = false;
}

bool CategoryListEditor::FormCloseQuery() {
    if (!m_modified)
        return true;
    // Any answer other than Yes lets the window close and drops the edits.
    if (m_dialogs.saveQuestion(this,
                               QStringLiteral("Voulez vous sauvegarder les modifications?")) !=
        Dialogs::Answer::Yes)
        return true;
    // A rename or a deletion rewrites the operations of every account: the data is backed
    // up first. Without a backup and the user's consent, the window stays open, unsaved.
    const engine::CategoryMapping mapping = finalMapping();
    // Added categories are absent from the mapping and untouched ones map to themselves, so a
    // session that only adds names needs no backup.
    const bool rewrites =
        std::any_of(mapping.keyValueBegin(), mapping.keyValueEnd(),
                    [](const auto& entry) { return entry.first != entry.second; });
    if (rewrites && !AutomaticBackup::avantCommande(
                        m_dialogs, this, QStringLiteral("avant la modification des catégories")))
        return false;
    // The result of guarded decides the closing: when the save fails, the window stays open with
    // its edits.
    return guarded(m_dialogs, this, [this]() { SauvCategories(); });
}

// Escape and the close button of the title bar both lead here in QDialog, so this one override
// covers both. Not calling the base method is what keeps the window open.
void CategoryListEditor::reject() {
    if (FormCloseQuery())
        QDialog::reject();
}
