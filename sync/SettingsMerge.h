#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace engine {

// The three settings files that travel with the data, each with lists and counters of
// its own that are merged by their meaning rather than key by key.
enum class SettingsFile {
    Perso,      // perso.ini
    Categories, // Compte/Categorie.ini
    Accounts,   // Compte/compte.ini
};

// The file's path relative to the data folder (DataLayout's spelling).
QString settingsFilePath(SettingsFile file);

enum class SettingsSide { Local, Remote };

// A key that both computers changed, each its own way, and what was kept. A value that is
// null (QString::isNull) is a key that side had removed.
struct SettingsClash {
    SettingsFile file = SettingsFile::Perso;
    QString section; // as the merged file spells it
    QString key;
    QString local;
    QString remote;
    SettingsSide kept = SettingsSide::Local;

    bool operator==(const SettingsClash&) const = default;
};

struct SettingsMergeInput {
    // The file's bytes as found; empty is a missing file.
    QByteArray base;
    QByteArray local;
    QByteArray remote;
    // The remote snapshot is newer than the local changes: on a key that both sides
    // changed differently, the remote value is kept (else the local one).
    bool remoteNewer = false;
    // Category renames found by the merge of the operations, old name → new name: applied to
    // the three category lists before they are merged, so that a rename on one side is
    // neither an addition nor a removal of the other.
    QMap<QString, QString> categoryRenames;
    // Transfer-series counters of compte.ini that the merge of the operations needs (the
    // section, "VirAutomatique" or "VirAutomatiqueCat", → the next number to give): the
    // merged counter is never below it.
    QMap<QString, int> seriesCounters;
};

struct SettingsMergeResult {
    // The merged file, as Profile writes it: CR LF lines, Windows-1252, or UTF-8 with a byte
    // order mark when a value needs it. When the merge changes no value of the local file
    // these are the local bytes as they were.
    QByteArray bytes;
    // Whether any value differs from the local file's (the caller writes only then).
    bool localChanged = false;
    QList<SettingsClash> clashes;
};

// Merges the local and the remote versions of one settings file against their common base,
// reading them as Profile does (sections and keys without regard to case, the first match
// wins, Windows-1252 or UTF-8 with a byte order mark). Pure: no file is read or written.
//
// - A key changed on one side takes that side's value, a key removed on one side and
//   unchanged on the other is removed; changed on both sides differently, the newer side
//   (remoteNewer) wins and the key is reported in clashes.
// - Numbered lists merge as lists: Categorie.ini's [Categorie] Cat1..CatN and NbCat,
//   perso.ini's [Description] Des1..DesN and NbDes: the local order, then what the remote
//   side added, less what either side removed from the base (categories renamed first);
//   a list rewritten loses its empty and repeated items.
// - perso.ini's remembered descriptions, the ring [DescPerso] Desc0..Desc9 with SuiDesc,
//   merge the same way from the oldest to the newest (the remote additions counted newer
//   than the local ones), keep the ten newest and set SuiDesc on the oldest.
// - The CSV import profiles of perso.ini ([ImportCsv] NbProfils, [ImportCsv<n>]) merge as a
//   list of profiles known by their header line (Entete), key by key within a profile.
// - The bank balance remembered per account ([SoldeReleveBancaire] and [DateReleveBancaire],
//   one key per account) moves as a pair: on a clash the later statement date wins, the
//   newer side when the dates are the same or no date.
// - [DateDerUtilisation] Date of perso.ini takes the later date; the PNumero counters of
//   compte.ini take the largest of both sides and of seriesCounters. Neither is a clash.
// - The local file's lines that no program reads (comments, odd lines, keys past a list's
//   end) are kept; the local layout is kept, new keys go at the end of their section. A
//   missing local file takes the remote file's layout.
SettingsMergeResult mergeSettings(SettingsFile file, const SettingsMergeInput& input);

} // namespace engine
