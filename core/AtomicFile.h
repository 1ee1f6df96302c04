#pragma once

#include "EngineError.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <optional>

namespace engine {

// A file written whole or not at all: the bytes go to a new file in the same folder, which
// takes its place on commit, so a crash never leaves half a file and a reader never sees
// one. The writes are unbuffered and flushed before the switch: a full disk is met before
// the old file is given up.
// Every failure raises EngineError naming the file.
class AtomicFile {
public:
    enum class Ouverture {
        Ecriture, // a failure to open reads "Impossible d'écrire le fichier"
        Creation, // a new file: "Impossible de créer le fichier"
    };
    explicit AtomicFile(const QString& path, Ouverture ouverture = Ouverture::Ecriture);
    ~AtomicFile(); // without commit, the file stays as it was

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    void commit();

private:
    [[noreturn]] void fail(const QString& why, EngineError::Kind kind = EngineError::Kind::Other);
    [[noreturn]] void failSystem(); // the reason and the kind from errno
    QString m_path;
    const char* m_echec = nullptr;   // the message, with the path and the reason to fill in
    int m_fd = -1;                   // the nameless new file
    std::optional<QSaveFile> m_file; // where the file system has no nameless files
};

// Replaces the file at path with the bytes, whole or not at all.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace engine
