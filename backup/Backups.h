#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace engine {

// Backups of the data folder. A backup is a dated folder Data/Sauvegardes/AAAA-MM-JJ_HHMMSS
// that mirrors the data folder: every table file (the accounts, Categorie/Categorie.DB,
// Vide/CompteModel.DB) copied through SQLite's online backup, so that the copy is
// consistent and keeps its row ids, the settings files copied as bytes, and a manifest
// (manifeste.json) that names each file with its size, its row count and its checksum.
// A table file whose bytes are those of the same file in an earlier backup is a hard link
// to it (a copy where the disk cannot link), so that a backup costs the tables that changed.
// A backup is checked before it is trusted, old ones are removed by a retention rule
// that only ever touches folders whose manifest Keskaro wrote, and a restore replaces
// the data all or nothing, finished or undone at the next start if it was interrupted.
namespace Backups {

// The reasons Keskaro gives to its own backups; a command gives its own ("avant ...").
inline const QString RaisonDemarrage = QStringLiteral("démarrage");
inline const QString RaisonFermeture = QStringLiteral("fermeture");
inline const QString RaisonDemande = QStringLiteral("à la demande");
inline const QString RaisonAvantRestauration = QStringLiteral("avant restauration");
// The imports' own reasons begin so: "avant l'import d'un relevé sur Courant", "avant
// l'annulation d'un import sur Courant".
inline const QString RaisonAvantImport = QStringLiteral("avant l'import");
inline const QString RaisonAvantAnnulationImport = QStringLiteral("avant l'annulation d'un import");

// The retention rule: the last backups, plus the newest of each of the last months, plus
// every backup of the last days that holds what a restore or an import replaced, plus the
// backups of the last exchanges between computers.
inline constexpr int GardeesDernieres = 10;
inline constexpr int GardeesMois = 12;
inline constexpr int JoursProtegees = 30;
inline constexpr int GardeesEchanges = 5;

// Who makes a backup. The exchange between computers makes two at each take-in (the data
// taken in, and the data before it, "avant restauration"): they are kept for the last
// GardeesEchanges exchanges, outside the count of the last ones and the JoursProtegees days.
enum class Origin { Ordinary, Exchange };

// Whether a backup of this reason holds what a restore or an import replaced: kept for
// JoursProtegees days outside the count of the last ones.
bool protectedReason(const QString& raison);

// One file of a backup as its manifest names it.
struct BackupFile {
    QString chemin; // relative to the data folder, with "/": "Compte/Courant.DB"
    qint64 taille = 0;
    qint64 operations = -1;    // rows of its Operations table; -1 for a settings file
    quint32 modifications = 0; // the source's change counter when it was copied (tables)
    QString empreinte;         // BLAKE2b-256 checksum of the bytes, in hexadecimal
    // A table file that SQLite could not read as a table (damaged, or not ours): kept as
    // its bytes, so that the backup still holds everything the data folder held.
    bool illisible = false;
    bool estTable() const { return operations >= 0; }
    bool estCompte() const; // an account file, directly in Compte/
};

struct Backup {
    QString nom;     // the folder's name
    QString dossier; // its absolute path
    QDateTime date;  // when it was made (from the name when the manifest is unreadable)
    QString raison;
    QString version;         // of the program that made it
    bool parEchange = false; // made by the exchange between computers (Origin::Exchange)
    QList<BackupFile> fichiers;
    // Why it is damaged, in French; empty when the folder is sound. Listing checks the
    // manifest and that the folder holds exactly its files with their sizes; verifier()
    // also reads them.
    QString defaut;
    bool saine() const { return defaut.isEmpty(); }
    int comptes() const;
    qint64 operations() const;      // rows over the account tables
    QStringList illisibles() const; // the table files kept as bytes
};

// <program folder>/Data/Sauvegardes. It is made by the first backup.
QString dossier();

// Every backup folder, newest first, damaged ones included (a folder of the backup
// folder without a manifest is listed as damaged too). Folders that Keskaro is still
// writing or removing are hidden and left out.
QList<Backup> liste();

// Makes a backup of the data folder, checks it (SQLite's quick check of every copied
// table, row counts equal to the manifest, settings files and tables kept as bytes
// byte-equal to what was read), and only then
// removes the older backups that the retention rule lets go, never one of `epargner`.
// A backup that fails its check is removed and the older ones stay. Raises EngineError
// with a French message when the backup cannot be made; the data is never changed.
Backup sauvegarder(const QString& raison, const QStringList& epargner = {},
                   Origin origin = Origin::Ordinary);

// What backUpIfChanged() gave: the backup made, or, when the data was that of the
// newest backup, that backup (nothing was made).
struct BackupResult {
    Backup sauvegarde;
    bool faite = false;
};

// sauvegarder(), unless the copies would be those of the newest backup, sound and with its
// checksums checked: the same files with the same checksums. A backup that keeps what a
// restore or an import replaces is made all the same when the newest one is not of such a
// reason, so that the retention rule keeps it.
BackupResult backUpIfChanged(const QString& raison, const QStringList& epargner = {},
                             Origin origin = Origin::Ordinary);

// A hook for a command that is about to write (an import, its undo): it makes the backup
// for that reason when the data changed since the last one, and raises EngineError
// ("La sauvegarde automatique a échoué, rien n'a été écrit : …") when it fails, so that
// the command stops before writing.
std::function<void(const QString& raison)> beforeWrite();

// A hidden folder of the backup folder in which a caller lays a data set that is to become
// a backup (another computer's data taken in, two computers' data merged): empty, or
// holding a checked copy of the data folder's data set when `withData`. Work folders left
// by a process that stopped are removed first. Raises EngineError.
QString newWorkFolder(bool withData);

// Makes the data set laid in a work folder a backup of that reason: its manifest written
// for the files it holds (a file that a backup may not hold is refused), checked as a new
// backup is, then renamed to a backup's name; the retention rule is left for the next
// backup. Raises EngineError; the work folder is then removed. Its table files are shared
// with earlier backups as a new backup's are, once it is checked: nothing may be written in
// the backup's files afterwards (a restore copies them).
Backup adopt(const QString& workFolder, const QString& raison, Origin origin = Origin::Ordinary);

// The full check of a backup: the listing's checks, then every file's checksum, the
// quick check of its tables and their row counts. The reason it fails, or empty.
QString verifier(const QString& nom);

// What a restore checks before it copies anything: the listing's checks, then every file's
// checksum against the manifest. The reason it fails, or empty. Reading a large backup
// takes a moment: the result is remembered for the life of the process while its files
// stay as they were. May be called from any thread.
QString checkChecksums(const Backup& sauvegarde);

// The names of the sound backups that the retention rule removes, given every backup
// listed and the present moment: all but the GardeesDernieres newest and the newest of
// each of the GardeesMois last months (the present one included), never a damaged one
// or one of `epargner`. The backups of a protected reason (protectedReason) of the last
// JoursProtegees days are kept and do not count among the newest. The backups of the
// exchange (parEchange) are kept for the GardeesEchanges newest exchanges (that many of
// "avant restauration", that many of the others) and do not count among the newest either;
// the newest of a month is kept whatever made it.
QStringList aSupprimer(const QList<Backup>& sauvegardes, const QDateTime& maintenant,
                       const QStringList& epargner = {});

// Whether the data differs from the newest sound backup (true when there is none).
bool changedSinceLast();

// The backup at Keskaro's start: at most one a day, and none when nothing changed since
// the last one. The backup at quit: when anything changed since the last one. Both give
// the backup made, if any, and raise EngineError like sauvegarder().
std::optional<Backup> startupBackup();
std::optional<Backup> closingBackup();

// Restores a sound backup. Its files are first copied beside the data, their checksums
// compared with the manifest (so they are the bytes that passed the backup's check), then
// the present state is backed up (reason "avant restauration"); if that backup fails,
// `continuerSansSauvegarde` is asked with its message whether to go on. Then, under the
// data folder's exclusive lock, the files are switched: every file of the backup takes
// its place, and the table and settings files that the backup does not hold are taken
// away. A journal written before the switch lets resumeRestore() finish it after
// a crash; an error during the switch puts the old files back. Returns false when the
// caller chose not to go on. Raises EngineError; the data is then as it was. `origin` is
// that of the "avant restauration" backup (the exchange's take-in is a restore).
bool restaurer(const QString& nom,
               const std::function<bool(const QString&)>& continuerSansSauvegarde,
               Origin origin = Origin::Ordinary);

// What Keskaro's start found of a restore that an ended process left under way.
struct RestoreRecovery {
    enum class Etat {
        Aucune,   // nothing was left
        Terminee, // the switch had begun: it was finished, the data is the backup's
        Annulee,  // the files were still being prepared: the data is as it was
    };
    Etat etat = Etat::Aucune;
    QString nom; // the backup being restored, when known
};
// Finishes or undoes an interrupted restore; to run before anything reads the data.
// Raises EngineError when it cannot, the journal then staying for the next start.
RestoreRecovery resumeRestore();

// Whether a restore is half switched (the data must not be read until Keskaro's start
// has finished it).
bool restoreUnfinished();

} // namespace Backups

} // namespace engine
