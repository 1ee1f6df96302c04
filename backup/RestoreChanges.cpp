/*
 * Compares the present data folder with a backup's copies and words the differences in French.
 * RestoreChanges::of() fills the structure: tables are compared by SQL through compareRows(),
 * while categories, descriptions and the start-up check are compared as values read from both
 * sides. lignes() reads no data file; it turns the stored counts and names into text, so it tells
 * the state found when of() ran. A table that SQLite cannot read does not end the comparison: it
 * travels as a flag or a negative count up to the text.
 */
#include "RestoreChanges.h"

#include "Accounts.h"
#include "BackupLog.h"
#include "Database.h"
#include "EngineError.h"
#include "Paths.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>

namespace engine {

namespace {

// differs() splits these lists at a comma followed by one space, so the separator must keep
// exactly that form.
const QString AccountColumns = QStringLiteral("Val, Date, Description, Categorie, Prix, Type");
const QString TransferColumns = QStringLiteral("Description, Prix, Type, Categorie, Date");

// "a.X IS NOT b.X OR ..." over fixed column names.
std::string differs(const QString& columns) {
    // IS NOT treats two NULLs as equal and NULL against a value as different; with <> such a
    // comparison would yield NULL and the changed row would go uncounted. "Prix, Type" gives
    // "d.Prix IS NOT s.Prix OR d.Type IS NOT s.Type", so the query must name its tables d and s.
    QStringList terms;
    for (const QString& column : columns.split(QStringLiteral(", ")))
        terms << QStringLiteral("d.%1 IS NOT s.%1").arg(column);
    return terms.join(QStringLiteral(" OR ")).toStdString();
}

qint64 countOf(SQLite::Database& db, const std::string& sql) {
    return db.execAndGet(sql).getInt64();
}

// How rows are counted: one by one (operations), or by transfer between categories, whose
// two rows (the debit "->" and the credit "<-", same day, same kind, opposite amounts) make one.
enum class Counting { Rows, Transfers };

// The count of the rows "FROM ... WHERE ..." that the clause selects, the alias of their table
// being `row`.
qint64 countRows(SQLite::Database& db, const std::string& clause, Counting counting,
                 const char* row) {
    if (counting == Counting::Rows)
        return countOf(db, "SELECT count(*) " + clause);
    // A lone row still counts as one; two transfers alike on one day count two.
    const std::string r(row);
    // The absolute price and the arrow turned one way put a debit and its credit in one group.
    // Integer division then gives 1 for one or two rows and 2 for three or four. With no group at
    // all, sum() is NULL, which coalesce turns into 0.
    return countOf(db, "SELECT coalesce(sum((n + 1) / 2), 0) FROM (SELECT count(*) AS n " + clause +
                           " GROUP BY " + r + ".Date, " + r + ".Type, abs(" + r +
                           ".Prix), replace(" + r + ".Description, '<-', '->'))");
}

// The rows of a data table against those of its copy in a backup, by row id.
RestoreChanges::Rows compareRows(const QString& live, const QString& copy, const QString& columns,
                                 Counting counting = Counting::Rows) {
    RestoreChanges::Rows rows;
    try {
        SQLite::Database db(live.toStdString(), SQLite::OPEN_READONLY, BusyTimeoutMs);
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS sauvegarde");
        attach.bind(1, copy.toStdString());
        // The path is bound rather than pasted into the SQL, so a quote in a folder name cannot
        // break the statement. Both files hold a table named Operations, hence the main and
        // sauvegarde prefixes below.
        attach.exec();
        // One read transaction: the two files as they are at one moment.
        SQLite::Transaction read(db, SQLite::TransactionBehavior::DEFERRED);
        // With row ids 1, 2, 3 in the data and 2, 3, 4 in the backup, row 1 is counted here, row 4
        // in the next count, and rows 2 and 3 are compared column by column in the last. No row
        // falls under two of the counts.
        rows.retirees = countRows(db,
                                  "FROM main.Operations d WHERE NOT EXISTS "
                                  "(SELECT 1 FROM sauvegarde.Operations s WHERE s.rowid = d.rowid)",
                                  counting, "d");
        rows.ajoutees = countRows(db,
                                  "FROM sauvegarde.Operations s WHERE NOT EXISTS "
                                  "(SELECT 1 FROM main.Operations d WHERE d.rowid = s.rowid)",
                                  counting, "s");
        rows.modifiees = countRows(db,
                                   "FROM main.Operations d JOIN sauvegarde.Operations s ON "
                                   "s.rowid = d.rowid WHERE " +
                                       differs(columns),
                                   counting, "d");
    } catch (const SQLite::Exception& e) {
        qCWarning(lcBackup) << "rows not compared:" << e.what();
        // A failure in a later query would leave the earlier counts filled in, so all are cleared
        // and only the flag remains. any() is then still true, which keeps the table among the
        // reported changes.
        rows = {};
        rows.illisible = true;
    }
    return rows;
}

// Returns -1 when the table cannot be read, so that it is not taken for an empty one, which gives
// 0.
qint64 rowCount(const QString& file) {
    try {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY, BusyTimeoutMs);
        return countOf(db, "SELECT count(*) FROM Operations");
    } catch (const SQLite::Exception& e) {
        qCWarning(lcBackup) << "rows not counted in" << file << e.what();
        return -1;
    }
}

// Counts as the desktop writes them: "20 000".
QString number(qint64 n) {
    return QLocale::system().toString(n);
}

// Zero and one both take the singular, as French does.
QString plural(qint64 n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(number(n), n > 1 ? many : one);
}

// "3 opérations en moins, 1 en plus, 2 modifiées"
QString rowsText(const RestoreChanges::Rows& rows, const QString& one, const QString& many,
                 bool feminine) {
    // Tested first because an unreadable table has all its counts at zero and would otherwise give
    // an empty text.
    if (rows.illisible)
        return QStringLiteral("table illisible, remplacée par celle de la sauvegarde");
    QStringList parts;
    // Zero counts are passed over, and the noun goes with whichever part comes first: 0, 2 and 1
    // give "2 opérations en plus, 1 modifiée".
    const auto add = [&](qint64 n, const QString& what) {
        if (n > 0)
            parts << (parts.isEmpty() ? plural(n, one, many) : number(n)) + u' ' + what;
    };
    add(rows.retirees, QStringLiteral("en moins"));
    add(rows.ajoutees, QStringLiteral("en plus"));
    const QString changed = feminine ? QStringLiteral("modifiée") : QStringLiteral("modifié");
    add(rows.modifiees, rows.modifiees > 1 ? changed + u's' : changed);
    return parts.join(QStringLiteral(", "));
}

QString quoted(const QStringList& names) {
    return QStringLiteral("« %1 »").arg(names.join(QStringLiteral(" », « ")));
}

// Indexed by the check's date setting. lignes() looks entries up with a default, so a number
// outside the list is shown as it is.
const QStringList& dateTexts() {
    static const QStringList texts{QStringLiteral("du jour"), QStringLiteral("du lendemain"),
                                   QStringLiteral("de la semaine suivante")};
    return texts;
}

} // namespace

RestoreChanges RestoreChanges::of(const Backups::Backup& s) {
    RestoreChanges changes;
    const QDir backup(s.dossier);
    const QString compte = Paths::compteFolder();

    // Accounts, matched by name without regard to case as the engine opens them.
    QMap<QString, QString> live; // folded name -> file name
    // Without an account folder the map stays empty, and each account of the backup is then
    // reported as coming back.
    if (QFileInfo(compte).isDir()) {
        for (const QString& file : accountFiles(compte))
            live.insert(file.toCaseFolded(), file);
    }
    // Points into s.fichiers, which stays unchanged for as long as this map is used.
    QMap<QString, const Backups::BackupFile*> kept;
    for (const Backups::BackupFile& f : s.fichiers) {
        // The first seven characters of the path are dropped so that the key compares with the
        // bare file names of the live map.
        if (f.estCompte())
            kept.insert(f.chemin.mid(7).toCaseFolded(), &f);
    }
    // An account on both sides gives its key twice: a, b and b, c become a, b, c once duplicates
    // are removed.
    QStringList keys = live.keys() + kept.keys();
    keys.removeDuplicates();
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    for (const QString& key : std::as_const(keys)) {
        Account account;
        const auto now = live.constFind(key);
        const auto then = kept.constFind(key);
        // Each key comes from one of the two maps, so one missing here is sure to be in the other;
        // that is why the first two branches use the remaining iterator without testing it.
        if (then == kept.cend()) {
            account.nom = nomCompte(*now);
            account.kind = Account::Kind::Disappears;
            account.operations = rowCount(QDir(compte).filePath(*now));
        } else if (now == live.cend()) {
            account.nom = nomCompte((*then)->chemin.mid(7));
            account.kind = Account::Kind::Appears;
            // The manifest already holds the row count, so the backup's copy is not opened.
            account.operations = (*then)->illisible ? -1 : (*then)->operations;
        } else {
            account.nom = nomCompte(*now);
            account.rows = compareRows(QDir(compte).filePath(*now),
                                       backup.filePath((*then)->chemin), AccountColumns);
            // Identical accounts are left out; an unreadable one passes, since any() counts its
            // flag.
            if (!account.rows.any())
                continue;
        }
        changes.comptes << account;
    }

    // Categories, in the order of the list that comes back.
    const QStringList before =
        QFileInfo::exists(Paths::categorieIni()) ? Settings::categories() : QStringList();
    const QString categorieIni = backup.filePath(DataLayout::CategorieIni);
    const QStringList after =
        QFileInfo::exists(categorieIni) ? Settings::categoriesIn(categorieIni) : QStringList();
    // Names are compared exactly, so a renamed category shows both as one removed and as one
    // added.
    for (const QString& name : before) {
        if (!after.contains(name))
            changes.categoriesRetirees << name;
    }
    for (const QString& name : after) {
        if (!before.contains(name))
            changes.categoriesAjoutees << name;
    }

    // Transfers between categories.
    for (const Backups::BackupFile& f : s.fichiers) {
        // compare() returns zero on a match, so this skips every file but the internal transfer
        // table.
        if (f.chemin.compare(DataLayout::InternalTable, Qt::CaseInsensitive))
            continue;
        try {
            changes.virements =
                compareRows(resolveTableFile(compte, TableVirementsInternes),
                            backup.filePath(f.chemin), TransferColumns, Counting::Transfers);
        } catch (const EngineError&) {
            // All the backup's transfers count as brought back. Only the manifest's row count is
            // used, two rows to a transfer and rounded up: 5 rows give 3.
            changes.virements.ajoutees = (f.operations + 1) / 2; // no such table now
        }
    }

    // The descriptions that the description lists offer: the user's and the remembered ones.
    const QString persoIni = backup.filePath(DataLayout::PersoIni);
    const QStringList descriptionsNow = Settings::allDescriptionsIn(Paths::persoIni());
    const QStringList descriptionsThen = Settings::allDescriptionsIn(persoIni);
    // Texts have no row ids to match by, so modifiees stays at zero: an edited description counts
    // once as removed and once as added.
    for (const QString& text : descriptionsNow)
        changes.descriptions.retirees += descriptionsThen.contains(text) ? 0 : 1;
    for (const QString& text : descriptionsThen)
        changes.descriptions.ajoutees += descriptionsNow.contains(text) ? 0 : 1;

    // The log-on check.
    changes.verifConfigureeAvant = StartupCheckSettings::configuredIn(Paths::persoIni());
    // Kept apart from the settings themselves because lignes() takes the check as on only when it
    // is both configured and enabled.
    changes.verifConfigureeApres = StartupCheckSettings::configuredIn(persoIni);
    changes.verifAvant = StartupCheckSettings::readFrom(Paths::persoIni());
    changes.verifApres = StartupCheckSettings::readFrom(persoIni);
    return changes;
}

QStringList RestoreChanges::lignes() const {
    QStringList lines;
    for (const Account& account : comptes) {
        QString text;
        switch (account.kind) {
        case Account::Kind::Disappears:
        case Account::Kind::Appears: {
            text = account.kind == Account::Kind::Appears ? QStringLiteral("compte rétabli")
                                                          : QStringLiteral("compte supprimé");
            // A count of -1 meets neither condition, so the text stops at "compte supprimé" or
            // "compte rétabli" without claiming a number.
            if (account.operations == 0)
                text += QStringLiteral(", sans opération");
            else if (account.operations > 0)
                text += QStringLiteral(", avec ") + plural(account.operations,
                                                           QStringLiteral("opération"),
                                                           QStringLiteral("opérations"));
            break;
        }
        case Account::Kind::Changes:
            text = rowsText(account.rows, QStringLiteral("opération"), QStringLiteral("opérations"),
                            true);
            break;
        }
        lines << QStringLiteral("%1 : %2").arg(account.nom, text);
    }
    if (!categoriesRetirees.isEmpty())
        lines << QStringLiteral("%1 : %2").arg(categoriesRetirees.size() > 1
                                                   ? QStringLiteral("Catégories en moins")
                                                   : QStringLiteral("Catégorie en moins"),
                                               quoted(categoriesRetirees));
    if (!categoriesAjoutees.isEmpty())
        lines << QStringLiteral("%1 : %2").arg(categoriesAjoutees.size() > 1
                                                   ? QStringLiteral("Catégories en plus")
                                                   : QStringLiteral("Catégorie en plus"),
                                               quoted(categoriesAjoutees));
    if (virements.any())
        lines << QStringLiteral("Virements entre catégories : ") +
                     rowsText(virements, QStringLiteral("virement"), QStringLiteral("virements"),
                              false);

    if (descriptions.any())
        lines << QStringLiteral("Descriptions mémorisées : ") +
                     rowsText(descriptions, QStringLiteral("description"),
                              QStringLiteral("descriptions"), true);

    const bool onBefore = verifConfigureeAvant && verifAvant.verif;
    const bool onAfter = verifConfigureeApres && verifApres.verif;
    const QString verif = QStringLiteral("Vérification des comptes au démarrage : ");
    // Switching on or off is told alone. The details below are compared only when the check is on
    // both before and after, as they have no effect to report while it is off.
    if (onBefore != onAfter) {
        lines << verif + (onAfter ? QStringLiteral("activée") : QStringLiteral("désactivée"));
    } else if (onAfter) {
        QStringList parts;
        if (verifAvant.seuil != verifApres.seuil)
            parts << QStringLiteral("seuil « %1 » au lieu de « %2 »")
                         .arg(verifApres.seuil, verifAvant.seuil);
        // The value after the restore comes first: going from 0 to 2 reads "date « de la semaine
        // suivante » au lieu de « du jour »".
        if (verifAvant.date != verifApres.date)
            parts << QStringLiteral("date « %1 » au lieu de « %2 »")
                         .arg(dateTexts().value(verifApres.date, QString::number(verifApres.date)),
                              dateTexts().value(verifAvant.date, QString::number(verifAvant.date)));
        if (verifAvant.ecran != verifApres.ecran)
            parts << QStringLiteral("fenêtre au démarrage : %1")
                         .arg(verifApres.ecran ? QStringLiteral("oui") : QStringLiteral("non"));
        if (!parts.isEmpty())
            lines << verif + parts.join(QStringLiteral(", "));
    }
    return lines;
}

} // namespace engine
