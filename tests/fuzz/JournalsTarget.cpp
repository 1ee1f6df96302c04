/*
 * Checks three JSON records by a round trip: read the bytes, write the result, read that again and
 * compare. The first input byte picks the record, and the rest is its text. Bytes that the reader
 * refuses end the run quietly, while accepted ones must come back equal in the compared fields.
 * For manifests and restore journals, the paths read must also stay relative and free of ".."
 * parts.
 */
#include "CategoryChangeRecord.h"
#include "EngineError.h"
#include "FuzzTargets.h"
#include "Manifest.h"
#include "RestoreJournal.h"
#include "StatementChecks.h"

namespace fuzz {

namespace {

using engine::Backups::detail::Manifest;
using engine::Backups::detail::RestoreJournal;

// Compares in order, so the same files listed differently do not match. The sizes are compared
// first, which keeps the index into b valid.
bool sameFiles(const Manifest& a, const Manifest& b) {
    if (a.fichiers.size() != b.fichiers.size() || a.date != b.date || a.raison != b.raison ||
        a.echange != b.echange || a.parEchange != b.parEchange)
        return false;
    for (qsizetype i = 0; i < a.fichiers.size(); ++i) {
        const engine::Backups::BackupFile& x = a.fichiers[i];
        const engine::Backups::BackupFile& y = b.fichiers[i];
        if (x.chemin != y.chemin || x.taille != y.taille || x.operations != y.operations ||
            x.modifications != y.modifications || x.empreinte != y.empreinte ||
            x.illisible != y.illisible)
            return false;
    }
    return true;
}

void manifest(const QByteArray& bytes) {
    const std::optional<Manifest> read = Manifest::fromJson(bytes);
    if (!read)
        return;
    for (const engine::Backups::BackupFile& f : read->fichiers) {
        // The path is split on "/" so that only a whole ".." part counts: "a/../b" fails, while
        // "a..b" passes.
        require(!f.chemin.startsWith(u'/') && !f.chemin.split(u'/').contains(QStringLiteral("..")),
                "a manifest names no file outside the data folder");
        require(f.taille >= 0, "a file's size is a size");
    }
    const std::optional<Manifest> again = Manifest::fromJson(read->toJson());
    // An empty second read fails the check before it is dereferenced.
    require(again && sameFiles(*read, *again), "a manifest reads back as it was written");
}

void restoreJournal(const QByteArray& bytes) {
    RestoreJournal read;
    try {
        read = RestoreJournal::fromJson(bytes, QStringLiteral("restauration.json"));
    } catch (const engine::EngineError&) {
        return;
    }
    const auto inside = [](const QString& path) {
        return !path.startsWith(u'/') && !path.split(u'/').contains(QStringLiteral(".."));
    };
    for (const RestoreJournal::Installer& i : read.installer)
        require(inside(i.source) && inside(i.cible), "a restore moves no file from elsewhere");
    for (const QString& path : read.retirer)
        require(inside(path), "a restore removes no file elsewhere");
    // Outside the try block on purpose of the check: an exception here escapes and stops the
    // program, since text from toJson must be accepted.
    const RestoreJournal again = RestoreJournal::fromJson(read.toJson(), QString());
    // The files to install are compared by number only; the name and the list of removals are
    // compared in full.
    require(again.nom == read.nom && again.retirer == read.retirer &&
                again.installer.size() == read.installer.size(),
            "a restore journal reads back as it was written");
}

void categoryChange(const QByteArray& bytes) {
    engine::CategoryChangeRecord read;
    try {
        read = engine::CategoryChangeRecord::fromJson(bytes, QStringLiteral("changement.json"));
    } catch (const engine::EngineError&) {
        return;
    }
    const engine::CategoryChangeRecord again =
        engine::CategoryChangeRecord::fromJson(read.toJson(), QString());
    require(again.id == read.id && again.categories == read.categories &&
                again.etapes == read.etapes,
            "a category change reads back as it was written");
}

} // namespace

// The files that Keskaro writes for itself and reads back after a crash, which a user may
// also have edited: the first byte tells which one the rest is.
int journals(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is nothing to choose by, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    // The choosing byte is not part of the record: an input starting with "{" (123, remainder 0)
    // goes to the manifest reader without that brace, so a JSON seed needs one byte in front.
    switch (data[0] % 3) {
    case 0:
        manifest(bytes);
        break;
    case 1:
        restoreJournal(bytes);
        break;
    default:
        categoryChange(bytes);
        break;
    }
    return 0;
}

} // namespace fuzz
