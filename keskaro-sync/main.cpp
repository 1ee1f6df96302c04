// keskaro-sync: the exchange of Keskaro's data between computers, for scripts. It sets the
// shared folder and this computer's name, publishes this computer's data there, takes in
// what the others published, and prints the last exchanges. Messages are French, on
// standard error; any failure ends with a non-zero exit code and leaves the files as they
// were. When a choice is left to the user, nothing is written: the choices are listed and
// the code is 3.

#include "ConflictText.h"
#include "DataFolder.h"
#include "EngineError.h"
#include "Exchange.h"
#include "ExchangeState.h"
#include "Paths.h"
#include "Presence.h"
#include "SharedFolder.h"
#include "SnapshotChanged.h"
#include "SyncConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <optional>

namespace {

// The text goes to standard output when help is asked for and to standard error after a usage
// error. The exit code 3 it mentions must stay equal to CodeChoix, and the option names must match
// those tested in readArguments.
const char* const Usage =
    "Usage : keskaro-sync --dossier DOSSIER --nom NOM\n"
    "        keskaro-sync --publier\n"
    "        keskaro-sync --recevoir [--garder-local | --garder-distant]\n"
    "        keskaro-sync --etat\n"
    "\n"
    "Échange les comptes de Keskaro entre ordinateurs par un dossier que partage un service\n"
    "de synchronisation (Syncthing, Nextcloud, Dropbox…).\n"
    "  --dossier DOSSIER  le dossier partagé (celui que le service synchronise)\n"
    "  --nom NOM          le nom de cet ordinateur dans ce dossier\n"
    "  --publier          publie les données de cet ordinateur dans le dossier partagé\n"
    "  --recevoir         prend ce que les autres ordinateurs ont publié et le fusionne ;\n"
    "                     s'il reste des choix à faire, rien n'est écrit : les choix sont\n"
    "                     listés (compte, identité, version d'ici, version de l'autre,\n"
    "                     séparés par des tabulations) et le code de sortie est 3\n"
    "  --garder-local     règle tous les choix en gardant la version de cet ordinateur\n"
    "  --garder-distant   règle tous les choix en prenant la version de l'autre ordinateur\n"
    "  --etat             affiche les derniers échanges\n";

// Carries a refusal of the command line up to main. An empty text means that the usage is wanted
// and not that something failed: main then prints it and exits with 0, whereas a non-empty text
// gives the message, the usage and code 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString()), text(message) {}
    // Kept as a QString so that main prints the accented message without going back through the
    // narrow string of what().
    QString text;
};

// Choices left to the user: the exit code of a run that stops before writing.
constexpr int CodeChoix = 3;

// The optionals tell an option that was not given from one given with an empty value, so --nom ""
// still counts as the setting command.
struct Arguments {
    std::optional<QString> dossier;
    std::optional<QString> nom;
    bool publier = false;
    bool recevoir = false;
    bool etat = false;
    std::optional<engine::Choice> garder;
};

// Walks the arguments from index 1, since index 0 is the program's name, then checks that the
// whole forms a single command. Each refusal is thrown as a UsageError, so a returned value holds
// exactly one command.
Arguments readArguments(const QStringList& args) {
    Arguments a;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the argument after the option and moves i, captured by reference, onto it, so the
        // loop's own ++i then steps past the value. The next argument is taken as it stands,
        // whatever it looks like.
        const auto value = [&]() {
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("%1 attend une valeur.").arg(arg));
            return args[++i];
        };
        if (arg == QStringLiteral("--dossier"))
            a.dossier = value();
        else if (arg == QStringLiteral("--nom"))
            a.nom = value();
        else if (arg == QStringLiteral("--publier"))
            a.publier = true;
        else if (arg == QStringLiteral("--recevoir"))
            a.recevoir = true;
        else if (arg == QStringLiteral("--etat"))
            a.etat = true;
        else if (arg == QStringLiteral("--garder-local") ||
                 arg == QStringLiteral("--garder-distant")) {
            const engine::Choice choice = arg == QStringLiteral("--garder-local")
                                              ? engine::Choice::Local
                                              : engine::Choice::Remote;
            // Repeating the same option is accepted; only two opposite choices are refused.
            if (a.garder && *a.garder != choice)
                throw UsageError(
                    QStringLiteral("--garder-local et --garder-distant ne vont pas ensemble."));
            a.garder = choice;
        } else if (arg == QStringLiteral("--aide") || arg == QStringLiteral("--help") ||
                   arg == QStringLiteral("-h"))
            throw UsageError(QString());
        else
            throw UsageError(QStringLiteral("Option inconnue : %1").arg(arg));
    }
    // --dossier and --nom belong to the same command, so giving both counts once in the sum below.
    const bool reglage = a.dossier || a.nom;
    // Exactly one command must be given. "--dossier D --nom N" adds up to 1 and passes; "--publier
    // --etat" gives 2 and is refused. No argument at all gives 0 with args.size() at 1, so the
    // text is empty and the usage is shown as help.
    if (int(reglage) + int(a.publier) + int(a.recevoir) + int(a.etat) != 1)
        throw UsageError(args.size() <= 1 ? QString()
                                          : QStringLiteral("Donnez une seule commande à la "
                                                           "fois."));
    // By now one command is certain, so --garder-local with --publier gets this more precise
    // message.
    if (a.garder && !a.recevoir)
        throw UsageError(QStringLiteral("%1 ne va qu'avec --recevoir.")
                             .arg(*a.garder == engine::Choice::Local
                                      ? QStringLiteral("--garder-local")
                                      : QStringLiteral("--garder-distant")));
    return a;
}

// An invalid date, such as one that could not be read, shows as "?" instead of an empty gap in the
// sentence.
QString when(const QDateTime& moment) {
    return moment.isValid() ? moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm"))
                            : QStringLiteral("?");
}

// Starts from the saved settings and changes just what was given, so --nom alone keeps the folder
// already set, and the reverse.
engine::SyncConfig setUp(const Arguments& a, QTextStream& out) {
    engine::SyncConfig config = engine::SyncConfig::load();
    if (a.dossier) {
        // The folder is checked before save(), so a mistyped path leaves the saved settings
        // untouched.
        if (!QFileInfo(*a.dossier).isDir())
            throw engine::EngineError(QStringLiteral("Le dossier « %1 » n'existe pas.")
                                          .arg(QDir::toNativeSeparators(*a.dossier)),
                                      engine::EngineError::Kind::Missing);
        // Saved as an absolute path because a later run may start from another working directory,
        // where a relative one would lead elsewhere.
        config.dossier = QDir(*a.dossier).absolutePath();
    }
    if (a.nom)
        config.ordinateur = *a.nom;
    config.save();
    out << QStringLiteral("Dossier partagé : %1\nCet ordinateur : %2")
               .arg(QDir::toNativeSeparators(config.dossier), config.ordinateur)
        << u'\n';
    return config;
}

// The common entry of the commands that need the settings: publishing, receiving and showing the
// state stop here, with code 1 from main, when the settings are incomplete.
engine::SyncConfig configured() {
    engine::SyncConfig config = engine::SyncConfig::load();
    if (!config.isSet())
        throw engine::EngineError(
            QStringLiteral("L'échange n'est pas réglé : lancez d'abord keskaro-sync --dossier "
                           "DOSSIER --nom NOM."),
            engine::EngineError::Kind::RefusedInput);
    return config;
}

int publier(QTextStream& out) {
    const engine::Snapshot published = engine::Exchange::publish(configured());
    out << QStringLiteral("Données publiées dans « %1 ».")
               .arg(QDir::toNativeSeparators(published.dossier))
        << u'\n';
    return 0;
}

// The choices of a prepared take-in: settled as --garder says, else listed. True when some
// are left to the user.
bool settleOrList(engine::Exchange::Incoming& in, const Arguments& a, QTextStream& out) {
    using Kind = engine::Exchange::Incoming::Kind;
    // A first exchange has no conflicts to list one by one, just one choice for the whole, written
    // as a single tab-separated line. With --garder given, it falls through to the next test and
    // returns false; takeInNewest passes the choice on later.
    if (in.kind == Kind::FirstExchange && !a.garder) {
        out << QStringLiteral("premier-echange\t%1").arg(in.ordinateur) << u'\n';
        return true;
    }
    // Kinds other than a merge, and merges without conflict, need no decision. The plan is tested
    // before it is dereferenced.
    if (in.kind != Kind::Merge || !in.plan || in.plan->conflictCount() == 0)
        return false;
    // The wording of each decision is added to in.choices before settleAll works on the plan, then
    // false tells the caller that nothing is left to the user.
    if (a.garder) {
        for (const engine::Conflict& c : in.plan->allConflicts())
            in.choices << engine::ConflictText::choice(*in.plan, c, *a.garder, in.ordinateur);
        engine::settleAll(*in.plan, *a.garder);
        return false;
    }
    // The first column, "conflit" here and "premier-echange" above, lets a script tell the two
    // cases apart; the second names the computer.
    for (const engine::Conflict& c : in.plan->allConflicts())
        out << QStringLiteral("conflit\t%1\t").arg(in.ordinateur)
            << engine::ConflictText::line(*in.plan, c) << u'\n';
    return true;
}

// Takes in one computer's snapshot; one that the sync service removed while it was read
// gives way to that computer's newest. False when the newest leaves choices to the user
// (listed; nothing of it written).
bool takeInNewest(const engine::SyncConfig& config, engine::Exchange::Incoming in,
                  const Arguments& a, QTextStream& out) {
    using Kind = engine::Exchange::Incoming::Kind;
    // At most three attempts: a SnapshotChanged on the first or second leads to a fresh
    // preparation, and one on the third is rethrown and ends the whole run in main's handlers.
    for (int attempt = 1;; ++attempt) {
        try {
            // KeepLocal is also what is passed when no --garder was given, but a first exchange
            // cannot get here in that case, since settleOrList has already stopped it.
            const engine::Exchange::TakeResult done = engine::Exchange::takeIn(
                config, in, [](const QString&) { return false; },
                a.garder == engine::Choice::Remote ? engine::Exchange::FirstChoice::TakeRemote
                                                   : engine::Exchange::FirstChoice::KeepLocal);
            out << done.resume << u'\n';
            return true;
        } catch (const engine::SnapshotChanged& e) {
            if (attempt == 3)
                throw;
            out << e.message() << QStringLiteral(" Le plus récent est essayé.") << u'\n';
        }
        in = engine::Exchange::prepareFrom(config, in.ordinateur);
        // The newer snapshot may have nothing to take. True is returned because no choice is
        // pending, so recevoir leaves its exit code as it was.
        if (in.kind == Kind::UpToDate || in.kind == Kind::NotArrived) {
            out << QStringLiteral("« %1 » : rien de complet pour l'instant (le service de "
                                  "synchronisation n'a pas fini de l'apporter).")
                       .arg(in.ordinateur)
                << u'\n';
            return true;
        }
        // The new snapshot comes with a new plan, so its conflicts must be settled or listed
        // again; the decisions made on the previous one do not carry over.
        if (settleOrList(in, a, out))
            return false;
    }
}

// Works in two passes over the same list: the first settles or lists the choices of all computers,
// the second takes the data in. The plans settled in the first pass are the ones the second hands
// to takeInNewest, hence the non-const reference in the first loop.
int recevoir(const Arguments& a, QTextStream& out, QTextStream& err) {
    using Kind = engine::Exchange::Incoming::Kind;
    const engine::SyncConfig config = configured();
    QList<engine::Exchange::Incoming> all = engine::Exchange::prepare(config);
    // Having no other computer is a normal state, reported with code 0.
    if (all.isEmpty()) {
        out << QStringLiteral("Aucun autre ordinateur n'a encore publié dans le dossier partagé.")
            << u'\n';
        return 0;
    }
    // Every choice is listed before anything is written.
    bool choicesLeft = false;
    // settleOrList must stay on the left of ||. The other way round, the first computer with
    // choices would short-circuit the rest, and their choices would not be listed.
    for (engine::Exchange::Incoming& in : all)
        choicesLeft = settleOrList(in, a, out) || choicesLeft;
    if (choicesLeft) {
        // The list is buffered in out; flushing it first keeps it ahead of the message when both
        // streams reach the same terminal.
        out.flush();
        err << QStringLiteral("keskaro-sync : des choix restent à faire ; rien n'a été écrit. "
                              "Relancez avec --garder-local ou --garder-distant, ou ouvrez "
                              "Keskaro (Fichier > Synchronisation...).")
            << u'\n';
        return CodeChoix;
    }
    // A problem with one computer does not stop the others. The code keeps the last non-zero value
    // set, and a later success does not reset it to 0.
    int code = 0;
    for (const engine::Exchange::Incoming& in : all) {
        const QString from = QStringLiteral("« %1 »").arg(in.ordinateur);
        // Inside this switch, continue goes on to the next computer, while break leads to the
        // take-in below.
        switch (in.kind) {
        case Kind::UpToDate:
            out << QStringLiteral("%1 : rien de nouveau.").arg(from) << u'\n';
            continue;
        case Kind::NotArrived:
            // An empty message means that the service is still copying, which is no failure. A
            // message marks a real problem, sent to standard error with code 1.
            if (in.message.isEmpty()) {
                out << QStringLiteral("%1 : rien de complet pour l'instant (le service de "
                                      "synchronisation n'a pas fini de l'apporter).")
                           .arg(from)
                    << u'\n';
            } else {
                out.flush();
                err << QStringLiteral("keskaro-sync : ") << in.message << u'\n';
                code = 1;
            }
            continue;
        default:
            break;
        }
        // The entry is passed by value, so a fresh preparation in there leaves this list
        // unchanged. On false, what was taken from earlier computers stays taken and the loop goes
        // on.
        if (!takeInNewest(config, in, a, out)) {
            out.flush();
            err << QStringLiteral("keskaro-sync : des choix restent à faire pour « %1 » ; rien "
                                  "n'a été pris de cet ordinateur. Relancez avec --garder-local "
                                  "ou --garder-distant, ou ouvrez Keskaro (Fichier > "
                                  "Synchronisation...).")
                       .arg(in.ordinateur)
                << u'\n';
            code = CodeChoix;
        }
    }
    return code;
}

int etat(QTextStream& out) {
    const engine::SyncConfig config = configured();
    out << QStringLiteral("Dossier partagé : %1\nCet ordinateur : %2")
               .arg(QDir::toNativeSeparators(config.dossier), config.ordinateur)
        << u'\n';
    const engine::ExchangeState state = engine::ExchangeState::load();
    out << (state.publie
                ? QStringLiteral("Dernière publication : le %1.").arg(when(state.publie->date))
                : QStringLiteral("Rien n'a encore été publié."))
        << u'\n';
    // The list comes from the shared folder and is then looked up in the saved state, so a
    // computer known to the state but no longer in the folder is not shown.
    for (const QString& other : engine::SharedFolder::otherComputers(config)) {
        const auto it = state.recus.constFind(other);
        if (it == state.recus.constEnd()) {
            out << QStringLiteral("« %1 » : rien de pris pour l'instant.").arg(other) << u'\n';
            continue;
        }
        out << QStringLiteral("« %1 » : données du %2, prises le %3.")
                   .arg(other, when(it->date), when(it->incorpore))
            << u'\n';
        // replace() changes its string in place, hence the copy. A summary "a\nb" comes out as two
        // lines, each indented by two spaces.
        if (!it->resume.isEmpty())
            out << QStringLiteral("  ")
                << QString(it->resume).replace(u'\n', QStringLiteral("\n  ")) << u'\n';
    }
    // One moment serves both to select the open entries and to word them, so the two cannot
    // disagree.
    const QDateTime now = QDateTime::currentDateTime();
    for (const engine::Presence::Entry& open : engine::Presence(config).othersOpen(now))
        out << engine::Presence::text(open, now) << u'.' << u'\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("keskaro-sync"));
    // Both streams live outside the try block because the handlers write to them too.
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    try {
        // The arguments are read before any folder is touched, so help and usage errors work even
        // where no data exists.
        const Arguments a = readArguments(QCoreApplication::arguments());
        engine::Paths::layUserDataFolder();
        const engine::DataFolder data = engine::openDataFolder();
        // Required for every command, the settings included: without accounts the run ends with
        // code 1.
        if (!data.found)
            throw engine::EngineError(engine::missingAccountsMessage(data.accounts));
        if (a.dossier || a.nom) {
            setUp(a, out);
            return 0;
        }
        if (a.publier)
            return publier(out);
        if (a.recevoir)
            return recevoir(a, out, err);
        // readArguments guarantees exactly one command, so only --etat can remain here.
        return etat(out);
    } catch (const UsageError& e) {
        if (e.text.isEmpty()) {
            out << QString::fromUtf8(Usage);
            return 0;
        }
        err << QStringLiteral("keskaro-sync : ") << e.text << u'\n' << QString::fromUtf8(Usage);
        return 2;
    } catch (const engine::EngineError& e) {
        out.flush();
        err << QStringLiteral("keskaro-sync : ") << e.message() << u'\n';
        return 1;
    } catch (const std::exception& e) {
        out.flush();
        err << QStringLiteral("keskaro-sync : ") << QString::fromLocal8Bit(e.what()) << u'\n';
        return 1;
    }
}
