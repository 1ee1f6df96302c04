// keskaro-import: the bank statement import of Keskaro, for scripts. It reads the program
// folder it is installed in, prints the plan as tab-separated lines and a summary, and
// applies it with --appliquer. Messages are French, on standard error; any failure ends
// with a non-zero exit code and leaves the files as they were. Lines left out as conflicts
// end the run with the code 3, the rest being imported; so does a choice left to the user
// (is this the statement of a deferred-debit card?), nothing being imported.

#include "Accounts.h"
#include "AmountText.h"
#include "Backups.h"
#include "BankStatement.h"
#include "BankText.h"
#include "Conventions.h"
#include "DataFolder.h"
#include "Database.h"
#include "EngineError.h"
#include "ImportJournal.h"
#include "ImportPlan.h"
#include "Paths.h"
#include "Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <optional>

namespace {

// main prints this text to standard output with exit code 0 when help is asked for, and to
// standard error with code 2 after a mistake on the command line. Nothing ties it to
// readArguments, so an option added there has to be described here by hand. main decodes it with
// fromUtf8, so the literal must be compiled as UTF-8 for the accents to come out right.
const char* const Usage =
    "Usage : keskaro-import FICHIER --compte NOM [--releve N] [--colonnes LISTE] [--appliquer]\n"
    "                       [--carte-differee | --pas-carte-differee | --forcer-carte-differee]\n"
    "                       [--accepter-conflits] [--melanger-comptes]\n"
    "        keskaro-import --annuler-dernier [--ordinateur NOM]\n"
    "\n"
    "Compare le relevé bancaire FICHIER (OFX, QIF ou CSV) au compte NOM et affiche une ligne\n"
    "par opération de la banque : état, date, montant en centimes, libellé, opération\n"
    "rapprochée, séparés par des tabulations ; puis un résumé.\n"
    "  --appliquer        applique l'import (une seule transaction, après la sauvegarde)\n"
    "  --releve N         le relevé N du fichier, quand il en contient plusieurs\n"
    "  --colonnes LISTE   les colonnes d'un CSV, numérotées à partir de 1 :\n"
    "                     date=1,libelle=2,montant=5 ou date=1,libelle=2,debit=3,credit=4\n"
    "                     (et compte=N pour la colonne du numéro de compte)\n"
    "  --carte-differee   le relevé d'une carte à débit différé dont la banque écrit les\n"
    "                     achats en positif : ils deviennent des débits « différé fin mois » ;\n"
    "                     refusé si presque toutes ses lignes ne sont pas des achats par carte\n"
    "  --pas-carte-differee  ce n'est pas le relevé d'une carte à débit différé : ses montants\n"
    "                     sont importés tels quels\n"
    "                     (l'un des deux est demandé quand le relevé ressemble à celui d'une\n"
    "                     carte : sans lui, --appliquer n'importe rien et le code de sortie\n"
    "                     est 3)\n"
    "  --forcer-carte-differee  comme --carte-differee, même pour un relevé qui ne ressemble\n"
    "                     pas à celui d'une carte\n"
    "  --accepter-conflits  importe aussi les lignes en conflit (numéro de la banque déjà\n"
    "                     donné à une autre opération) ; sans cette option elles sont\n"
    "                     laissées de côté et le code de sortie est 3\n"
    "  --melanger-comptes importe le relevé d'un autre compte bancaire dans un compte qui\n"
    "                     reçoit déjà ceux d'un autre\n"
    "  --annuler-dernier  annule le dernier import fait sur cet ordinateur, tous comptes\n"
    "                     confondus\n"
    "  --ordinateur NOM   avec --annuler-dernier : annule plutôt le dernier import fait sur\n"
    "                     l'ordinateur NOM et reçu par l'échange entre ordinateurs\n";

// Tells mistakes on the command line from failures of the engine: main answers this one with the
// usage text and exit code 2, the others with code 1. An empty message is a request for help, not
// an error. As it derives from std::exception, its handler in main has to stay ahead of the
// general one.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString()), text(message) {}
    // The message as Qt text, so that main can print it without going through what(), which holds
    // UTF-8 bytes while the general handler decodes them with the local encoding.
    QString text;
};

// What readArguments returns has passed its cross-checks. With annuler set, fichier and compte are
// empty and appliquer is false. Otherwise fichier and compte are filled, ordinateur is unset, and
// carteDifferee and pasCarte are not both true.
struct Arguments {
    QString fichier;
    QString compte;
    // Counted from 1 as the user types it; chooseStatement turns it into an index. Unset leaves
    // the choice to chooseStatement.
    std::optional<int> releve;
    std::optional<engine::CsvColumns> colonnes;
    bool appliquer = false;
    bool annuler = false;
    std::optional<QString> ordinateur; // whose last import is undone; unset: this computer's
    bool carteDifferee = false;
    bool forcerCarte = false; // --carte-differee even on a statement unlike a card's
    bool pasCarte = false;    // --pas-carte-differee
    bool accepterConflits = false;
    bool melangerComptes = false;
};

// Lines of the plan left out as conflicts, or a choice left to the user: the exit code of
// a run that leaves some.
constexpr int CodeConflits = 3;

// Turns the list given with --colonnes into indices counted from 0: "date=1,libelle=2,montant=5"
// sets date to 0, libelle to 1 and montant to 4. Columns that are not named keep the defaults of
// CsvColumns, and a name given twice keeps its last number.
engine::CsvColumns readColumns(const QString& text) {
    engine::CsvColumns colonnes;
    // Each name leads to the member it sets, so a further column needs just one more entry. The
    // names must be in lower case here, because the typed key is lowered before it is looked up.
    const QHash<QString, int engine::CsvColumns::*> keys = {
        {QStringLiteral("date"), &engine::CsvColumns::date},
        {QStringLiteral("libelle"), &engine::CsvColumns::libelle},
        {QStringLiteral("detail"), &engine::CsvColumns::detail},
        {QStringLiteral("montant"), &engine::CsvColumns::montant},
        {QStringLiteral("debit"), &engine::CsvColumns::debit},
        {QStringLiteral("credit"), &engine::CsvColumns::credit},
        {QStringLiteral("devise"), &engine::CsvColumns::devise},
        {QStringLiteral("compte"), &engine::CsvColumns::compte}};
    // Empty parts are dropped, so "date=1,,montant=5," reads like "date=1,montant=5". A list with
    // nothing in it skips the loop and is left to the valides() check.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0).trimmed().toLower();
        bool ok = false;
        // Takes everything after the first equals sign: "date=1=2" gives "1=2", which is not a
        // number and is refused, as is "date" alone, whose value is empty.
        const int column = part.section(u'=', 1).trimmed().toInt(&ok);
        // Both tests protect the assignment below: an unknown key would give a null member
        // pointer, whose use is undefined, and a column of 0 would be stored as -1.
        if (!keys.contains(key) || !ok || column < 1)
            throw UsageError(QStringLiteral("« %1 » n'est pas une colonne : écrivez par exemple "
                                            "date=1,libelle=2,montant=5.")
                                 .arg(part));
        colonnes.*keys.value(key) = column - 1;
    }
    if (!colonnes.valides())
        throw UsageError(QStringLiteral("--colonnes doit donner au moins la date, le libellé et "
                                        "le montant (ou le débit et le crédit)."));
    return colonnes;
}

// Reads the words from left to right, then checks the combinations once all are known, so the
// order of the options does not matter. An option given twice keeps its last value, while a second
// file name is refused. Every mistake leaves as a UsageError.
Arguments readArguments(const QStringList& args) {
    Arguments a;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Gives the word after the option and moves i onto it, so that the loop does not read it
        // again as an option or a file. The word is taken whatever it looks like: in "--compte
        // --appliquer" the account is named "--appliquer" and nothing is applied. The name arg
        // still refers to the option itself after i has moved, since it is bound to the list
        // element.
        const auto value = [&]() {
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("%1 attend une valeur.").arg(arg));
            return args[++i];
        };
        if (arg == QStringLiteral("--compte")) {
            a.compte = value();
        } else if (arg == QStringLiteral("--releve")) {
            bool ok = false;
            const int n = value().toInt(&ok);
            if (!ok || n < 1)
                throw UsageError(QStringLiteral("--releve attend un numéro à partir de 1."));
            a.releve = n;
        } else if (arg == QStringLiteral("--colonnes")) {
            a.colonnes = readColumns(value());
        } else if (arg == QStringLiteral("--appliquer")) {
            a.appliquer = true;
        } else if (arg == QStringLiteral("--carte-differee")) {
            a.carteDifferee = true;
        } else if (arg == QStringLiteral("--forcer-carte-differee")) {
            // Forcing implies the card option itself, so later code tests carteDifferee alone for
            // the change of sign and forcerCarte just to skip the resemblance test.
            a.carteDifferee = true;
            a.forcerCarte = true;
        } else if (arg == QStringLiteral("--pas-carte-differee")) {
            a.pasCarte = true;
        } else if (arg == QStringLiteral("--accepter-conflits")) {
            a.accepterConflits = true;
        } else if (arg == QStringLiteral("--melanger-comptes")) {
            a.melangerComptes = true;
        } else if (arg == QStringLiteral("--annuler-dernier")) {
            a.annuler = true;
        } else if (arg == QStringLiteral("--ordinateur")) {
            a.ordinateur = value();
            // A blank name must not get through: annuler trims it, and there an empty name stands
            // for this computer, so the wrong import would be undone.
            if (a.ordinateur->trimmed().isEmpty())
                throw UsageError(QStringLiteral("--ordinateur attend le nom d'un ordinateur."));
        } else if (arg == QStringLiteral("--aide") || arg == QStringLiteral("--help") ||
                   arg == QStringLiteral("-h")) {
            // Thrown at once, so help wins over whatever follows it on the command line, but a
            // mistake placed before it is reported first.
            throw UsageError(QString());
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            throw UsageError(QStringLiteral("option inconnue : %1").arg(arg));
        } else if (a.fichier.isEmpty()) {
            a.fichier = arg;
        } else {
            throw UsageError(QStringLiteral("un seul fichier à la fois (%1 ?).").arg(arg));
        }
    }
    // Undoing needs neither file nor account, so it returns before the checks below that demand
    // them. Naming one, or adding --appliquer, is refused because the undo acts on the last import
    // whatever its account.
    if (a.annuler) {
        if (!a.fichier.isEmpty() || !a.compte.isEmpty() || a.appliquer)
            throw UsageError(QStringLiteral("--annuler-dernier s'emploie seul."));
        return a;
    }
    // Since --forcer-carte-differee sets carteDifferee too, this one test covers both spellings;
    // forcerCarte then tells which of them to quote in the message.
    if (a.carteDifferee && a.pasCarte)
        throw UsageError(QStringLiteral("%1 et --pas-carte-differee se contredisent : "
                                        "choisissez l'un des deux.")
                             .arg(a.forcerCarte ? QStringLiteral("--forcer-carte-differee")
                                                : QStringLiteral("--carte-differee")));
    if (a.ordinateur)
        throw UsageError(QStringLiteral("--ordinateur ne va qu'avec --annuler-dernier."));
    if (a.fichier.isEmpty())
        throw UsageError(QStringLiteral("indiquez le fichier du relevé."));
    if (a.compte.isEmpty())
        throw UsageError(QStringLiteral("indiquez le compte avec --compte NOM."));
    return a;
}

// "0 opération", "1 opération", "2 opérations".
QString nombre(qsizetype n, const QString& singulier, const QString& pluriel) {
    return QStringLiteral("%1 %2").arg(n).arg(n > 1 ? pluriel : singulier);
}

// Keeps the text of one operation inside its column and its row: a tab or a line break in a bank's
// label would otherwise shift the fields for a script that splits the output. Each such character
// becomes one space.
QString oneLine(QString text) {
    text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

// Finds the account without regard to case and returns it as it is spelled in the list, so
// "courant" typed for "Courant" continues as "Courant". The caller must use the result, not what
// was typed. An unknown name ends the run with the list of accounts.
QString accountNamed(const QString& name, const QStringList& accounts) {
    for (const QString& account : accounts) {
        if (account.compare(name, Qt::CaseInsensitive) == 0)
            return account;
    }
    throw engine::EngineError(QStringLiteral("Le compte « %1 » n'existe pas. Comptes : %2.")
                                  .arg(name, accounts.join(QStringLiteral(", "))));
}

// The statement to import: the one asked for, the only one, or the only one that holds
// lines (said on out). Between several with lines the user chooses: the list says into
// which account each bank account was imported before.
std::size_t chooseStatement(const engine::StatementFile& fichier, const Arguments& a,
                            const QStringList& accounts, QTextStream& out) {
    // Whatever is returned below is a valid index into releves. A file without any statement ends
    // in an exception on either path: a number asked for exceeds 0, and without one the final
    // error is reached.
    const std::size_t count = fichier.releves.size();
    if (a.releve) {
        if (std::size_t(*a.releve) > count)
            throw engine::EngineError(
                count == 1 ? QStringLiteral("Le fichier ne contient qu'un relevé.")
                           : QStringLiteral("Le fichier ne contient que %1 relevés.").arg(count));
        // readArguments has refused numbers below 1, so the subtraction cannot wrap around:
        // --releve 2 gives index 1.
        return std::size_t(*a.releve - 1);
    }
    // A lone statement is taken even when it has no lines.
    if (count == 1)
        return 0;
    // Set after the loop only if exactly one statement has lines; a second one resets it and stops
    // the search. With 0, 12 and 0 lines it ends as 1, announced as "Relevé 2 sur 3". Unset
    // therefore means none or several, and both lead to the list.
    std::optional<std::size_t> withLines;
    for (std::size_t i = 0; i < count; ++i) {
        if (fichier.releves[i].lignes.empty())
            continue;
        if (withLines) {
            withLines.reset();
            break;
        }
        withLines = i;
    }
    if (withLines) {
        out << QStringLiteral("Relevé %1 sur %2 (%3) : le seul du fichier qui a des opérations.")
                   .arg(*withLines + 1)
                   .arg(count)
                   .arg(fichier.releves[*withLines].description())
            << u'\n';
        return *withLines;
    }
    QString list;
    for (std::size_t i = 0; i < count; ++i) {
        list += QStringLiteral("\n  %1 : %2").arg(i + 1).arg(fichier.releves[i].description());
        const QString id = fichier.releves[i].identifiant();
        const QString before =
            id.isEmpty() ? QString() : engine::ImportJournal::accountOfStatement(id, accounts);
        if (!before.isEmpty())
            list += QStringLiteral(" (déjà importé dans le compte « %1 »)").arg(before);
    }
    // The list goes in last, because a later arg() would take a "%1" inside a bank's description
    // for a place of its own.
    throw engine::EngineError(
        QStringLiteral("Le fichier contient %1 relevés : choisissez-en un avec --releve N.%2")
            .arg(count)
            .arg(list));
}

// Why --carte-differee is refused on a statement that does not look like a card's.
QString notACardText(const engine::AccountStatement& releve) {
    // Finds the first reason that holds: too few lines to judge, no card purchase at all, or too
    // small a share. With enough lines, 7 purchases out of 20 give "seules 7 de ses 20 lignes sont
    // des achats par carte…", and a single one takes the singular wording. The share quoted in the
    // text is fixed here, while the decision comes from looksLikeDeferredCard, so the two must be
    // kept in agreement.
    const auto lines = qsizetype(releve.lignes.size());
    const qsizetype purchases = engine::cardPurchases(releve);
    QString why;
    if (lines < engine::DeferredCardMinLines)
        why = QStringLiteral("il n'a que %1.")
                  .arg(nombre(lines, QStringLiteral("ligne"), QStringLiteral("lignes")));
    else if (purchases == 0)
        why = QStringLiteral("aucune de ses %1 lignes n'est un achat par carte d'un montant "
                             "positif.")
                  .arg(lines);
    else
        why = QStringLiteral("%1 de ses %2 lignes %3, il en faudrait au moins 9 sur 10.")
                  .arg(purchases == 1 ? QStringLiteral("une seule")
                                      : QStringLiteral("seules %1").arg(purchases))
                  .arg(lines)
                  .arg(purchases == 1
                           ? QStringLiteral("est un achat par carte d'un montant positif")
                           : QStringLiteral("sont des achats par carte d'un montant positif"));
    return QStringLiteral("Ce relevé ne ressemble pas à celui d'une carte à débit différé : %1 "
                          "Avec --carte-differee, chacun de ses montants changerait de signe (ses "
                          "crédits deviendraient des débits). Si c'est bien le relevé d'une "
                          "carte, relancez avec --forcer-carte-differee. Rien n'a été importé.")
        .arg(why);
}

QString summary(const engine::ImportPlan& plan) {
    const engine::PlanTotals t = plan.totaux();
    // Each arg() fills the lowest place still free, so the order of the calls must follow the
    // numbers: lines, additions, matches, then the three counted texts together as %4 to %6, and
    // the lines to check as %7.
    return QStringLiteral("Résumé : %1 ; %2 à ajouter, %3 à pointer, %4 (%5, %6, %7 à vérifier).")
        .arg(nombre(qsizetype(plan.lignes.size()), QStringLiteral("ligne"),
                    QStringLiteral("lignes")))
        .arg(t.ajouts)
        .arg(t.pointages)
        .arg(nombre(t.ignorees, QStringLiteral("ignorée"), QStringLiteral("ignorées")),
             nombre(t.dejaImportees, QStringLiteral("déjà importée"),
                    QStringLiteral("déjà importées")),
             nombre(t.conflits, QStringLiteral("conflit"), QStringLiteral("conflits")))
        .arg(t.aVerifier);
}

// Prepares and prints the whole plan first, and hands it to ImportJournal::appliquer only at the
// end, so a run without --appliquer shows the same lines as the run that applies them. Returns 0
// or CodeConflits; other outcomes are thrown as exceptions for main to turn into a code.
int importer(const Arguments& a, QTextStream& out) {
    const QStringList accounts = engine::accountNames(engine::Paths::compteFolder());
    const QString compte = accountNamed(a.compte, accounts);
    engine::ReadOptions options;
    options.colonnes = a.colonnes;
    const engine::StatementFile fichier = engine::readStatement(a.fichier, options);
    // Unrecognised CSV columns come back as a text in the result, not as an exception, so they
    // have to be checked before a statement is chosen.
    if (!fichier.csv.erreurColonnes.isEmpty())
        throw engine::EngineError(
            QStringLiteral("Le fichier « %1 » : %2 Donnez-les avec "
                           "--colonnes (par exemple date=1,libelle=2,"
                           "montant=5).")
                .arg(QFileInfo(a.fichier).fileName(), fichier.csv.erreurColonnes));
    const std::size_t releve = chooseStatement(fichier, a, accounts, out);
    // Judged on the chosen statement alone. The answer serves twice: to refuse --carte-differee on
    // a statement unlike a card's, and further down to hold back one that looks like a card's when
    // the user has said nothing.
    const bool looksLikeCard = engine::looksLikeDeferredCard(fichier.releves[releve]);
    if (a.carteDifferee && !looksLikeCard && !a.forcerCarte)
        throw engine::EngineError(notACardText(fichier.releves[releve]));
    engine::ImportOptions optionsImport;
    optionsImport.carteDifferee = a.carteDifferee;
    engine::ImportPlan plan = engine::prepareImport(fichier, releve, compte, optionsImport);
    // Done before anything of the plan is printed, so that the lines, the summary, the expected
    // balance and the count of conflicts that decides the exit code all describe the plan as it
    // will be applied.
    if (a.accepterConflits) {
        for (int i = 0; i < int(plan.lignes.size()); ++i) {
            if (plan.lignes[i].etat == engine::LineState::Conflit)
                plan.activer(i, true);
        }
    }
    plan.melangeAccepte = a.melangerComptes;

    for (const QString& warning : plan.avertissements)
        out << QStringLiteral("Attention : ") << oneLine(warning) << u'\n';
    // Read as the bank writes it, a card's statement would bring its purchases as credits:
    // the user says which it is before anything is written.
    const bool cardLeftOpen = looksLikeCard && !a.carteDifferee && !a.pasCarte;
    if (cardLeftOpen)
        out << QStringLiteral("Attention : presque toutes les lignes de ce relevé sont des achats "
                              "par carte d'un montant positif. Si c'est le relevé d'une carte à "
                              "débit différé, relancez avec --carte-differee : ses achats "
                              "deviendront des débits « différé fin mois ». Sinon, relancez avec "
                              "--pas-carte-differee pour les importer tels quels.")
            << u'\n';
    // The same mix is an error when applying and a warning in a preview. The exception leaves
    // before the lines are printed and gives exit code 1; the preview goes on, and the mix does
    // not change its exit code.
    if (plan.melangeComptesBanque() && !a.melangerComptes) {
        if (a.appliquer)
            throw engine::EngineError(plan.mixText() +
                                      QStringLiteral(" Pour l'importer quand même, ajoutez "
                                                     "--melanger-comptes. Rien n'a été importé."));
        out << QStringLiteral("Attention : ") << plan.mixText()
            << QStringLiteral(" Pour l'importer quand même, ajoutez --melanger-comptes.") << u'\n';
    }
    // Five fields separated by tabs: state, ISO date, amount in whole centimes (12,50 is written
    // 1250), label, and the matched operation or remark. Scripts read these rows, so their order
    // and number are part of the interface. Only the two free texts need oneLine.
    for (const engine::PlanLine& l : plan.lignes) {
        // Without an operation to name, the last column says what the window's tooltip says:
        // a bank's number given again to another operation, a line imported before.
        const QString matched = l.choix >= 0               ? l.propositions[l.choix].texte()
                                : !l.conflitAvec.isEmpty() ? l.conflitAvec
                                : l.dejaLa.rowId           ? l.dejaLa.texte()
                                                           : l.remarque;
        out << engine::lineStateText(l.etat) << u'\t' << engine::isoDate(l.banque.date) << u'\t'
            << l.banque.centimes << u'\t' << oneLine(l.libelle) << u'\t' << oneLine(matched)
            << u'\n';
    }
    // A statement may come without a balance or without its date, and the comparison is printed
    // only when both are there. The balance after the import is worked out from the plan, so a
    // preview shows it too.
    if (plan.soldeBanque && plan.dateSolde.isValid()) {
        const QChar sep = engine::conventions().decimalSeparator;
        out << QStringLiteral("Solde de la banque au %1 : %2 ; solde pointé dans Keskaro : %3 € "
                              "(après l'import : %4 €).")
                   .arg(plan.dateSolde.toString(QStringLiteral("dd/MM/yyyy")),
                        engine::BankText::texteMontant(*plan.soldeBanque),
                        engine::formatFixed2(plan.soldePointeAvant, sep),
                        engine::formatFixed2(plan.soldePointeApres(), sep))
            << u'\n';
    }
    out << summary(plan) << u'\n';
    const int conflits = plan.totaux().conflits;
    if (conflits > 0)
        out << (conflits == 1
                    ? QStringLiteral("1 ligne en conflit laissée de côté")
                    : QStringLiteral("%1 lignes en conflit laissées de côté").arg(conflits))
            << QStringLiteral(" : vérifiez-les, puis relancez avec --accepter-conflits pour les "
                              "importer.")
            << u'\n';
    // The condition groups as (conflicts or open card choice), then 3 or 0. It is settled before
    // applying, so a preview and a real run end alike: with two conflicts left out, --appliquer
    // imports the rest and still returns 3.
    const int code = conflits > 0 || cardLeftOpen ? CodeConflits : 0;
    if (!a.appliquer)
        return code;
    // Must stay ahead of the call to appliquer: going on would bring the purchases in as credits.
    // The code returned here is 3, since cardLeftOpen is part of its condition.
    if (cardLeftOpen) {
        out << QStringLiteral("Rien n'a été importé : dites si c'est le relevé d'une carte à "
                              "débit différé (--carte-differee) ou non (--pas-carte-differee).")
            << u'\n';
        return code;
    }
    const engine::ImportResult done =
        engine::ImportJournal::appliquer(plan, engine::Backups::beforeWrite());
    // A zero here means that no import took place, so no counts are given. The exit code can still
    // be 3, when conflicts were all that was left.
    if (done.import == 0)
        out << QStringLiteral("Rien à importer.") << u'\n';
    else
        out << QStringLiteral("Import appliqué au compte « %1 » : %2, %3.")
                   .arg(
                       compte,
                       nombre(done.ajoutees, QStringLiteral("opération ajoutée"),
                              QStringLiteral("opérations ajoutées")),
                       nombre(done.pointees, QStringLiteral("pointée"), QStringLiteral("pointées")))
            << u'\n';
    return code;
}

// Undoes the last import of the named computer or, without a name, of this one. Having nothing to
// undo is not a failure: it is said on standard output and the exit code is 0, so a script must
// read the text to tell the two apart.
int annuler(const Arguments& a, QTextStream& out) {
    const QStringList accounts = engine::accountNames(engine::Paths::compteFolder());
    // An empty name stands for this computer. readArguments only checks that a given name is not
    // blank and keeps its spaces, so they are removed here.
    const QString computer = a.ordinateur.value_or(QString()).trimmed();
    const std::optional<engine::PastImport> last =
        engine::ImportJournal::dernierImport(accounts, computer);
    if (!last) {
        if (!computer.isEmpty()) {
            out << QStringLiteral("Aucun import fait sur « %1 » à annuler.").arg(computer) << u'\n';
            return 0;
        }
        // Another computer's import is undone only when named.
        const std::optional<engine::PastImport> other =
            engine::ImportJournal::lastImportElsewhere(accounts);
        if (!other) {
            out << QStringLiteral("Aucun import à annuler.") << u'\n';
            return 0;
        }
        // The place %1 is used twice, so the message ends with the options to type: for a computer
        // named PC-2, "--annuler-dernier --ordinateur PC-2". All four texts go in through one
        // arg() call, so a percent sign in a file name is not taken for a place.
        out << QStringLiteral("Aucun import fait sur cet ordinateur à annuler. Le dernier import "
                              "reçu d'un autre ordinateur a été fait sur « %1 » le %2 (fichier "
                              "« %3 », compte « %4 ») : --annuler-dernier --ordinateur %1 "
                              "l'annule.")
                   .arg(other->ordinateur,
                        other->moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                        other->fichier, other->compte)
            << u'\n';
        return 0;
    }
    const engine::UndoResult done =
        engine::ImportJournal::annuler(*last, engine::Backups::beforeWrite());
    // Written after the undo has returned, so a failed undo prints no line announcing it. The name
    // is tested on the import found, not on what was typed.
    if (!last->ordinateur.isEmpty())
        out << QStringLiteral("Import fait sur « %1 », reçu par l'échange entre ordinateurs :")
                   .arg(last->ordinateur)
            << u'\n';
    out << QStringLiteral("Import du %1 (fichier « %2 ») annulé sur le compte « %3 » : %4, %5.")
               .arg(last->moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                    last->fichier, last->compte,
                    nombre(done.supprimees, QStringLiteral("opération supprimée"),
                           QStringLiteral("opérations supprimées")),
                    nombre(done.depointees, QStringLiteral("dépointée"),
                           QStringLiteral("dépointées")))
        << u'\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("keskaro-import"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Set before the first write, so the accents come out as UTF-8 whatever the locale, which
    // scripts reading the output can count on.
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    try {
        // Read before the data folder is touched, so help and usage mistakes are answered even
        // where no accounts exist and lay nothing on disk.
        const Arguments a = readArguments(QCoreApplication::arguments());
        // The user's folder is laid before it is opened; importer and annuler both need the
        // accounts, so the run stops here when openDataFolder does not find them.
        engine::Paths::layUserDataFolder();
        const engine::DataFolder data = engine::openDataFolder();
        if (!data.found)
            throw engine::EngineError(engine::missingAccountsMessage(data.accounts));
        return a.annuler ? annuler(a, out) : importer(a, out);
    } catch (const UsageError& e) {
        if (e.text.isEmpty()) {
            out << QString::fromUtf8(Usage);
            return 0;
        }
        // Needs no flush of the other stream: UsageError comes from reading the arguments, before
        // anything has been written to it.
        err << QStringLiteral("keskaro-import : ") << e.text << u'\n' << QString::fromUtf8(Usage);
        return 2;
    } catch (const engine::EngineError& e) {
        // Sends out the plan lines still held in the stream's buffer, so that they appear before
        // the error when both streams share a terminal. Without it they would follow the message,
        // once the stream is destroyed.
        out.flush();
        err << QStringLiteral("keskaro-import : ") << e.message() << u'\n';
        return 1;
    } catch (const std::exception& e) {
        // Last resort for exceptions of the standard library, such as a failed allocation: they
        // too give a message and code 1 instead of ending the program abruptly.
        out.flush();
        err << QStringLiteral("keskaro-import : ") << QString::fromLocal8Bit(e.what()) << u'\n';
        return 1;
    }
}
