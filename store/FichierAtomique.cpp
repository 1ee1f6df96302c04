/*
 * Writes a file in three steps, opening, writing and committing, and turns a failure at any of
 * them into an EngineError that names the path and the file's own error text.
 * ecrireFichierAtomique runs the three steps for a block of bytes already in memory.
 */
#include "FichierAtomique.h"

#include "EngineError.h"

#include <QDir>

namespace store {

FichierAtomique::FichierAtomique(const QString& path, Ouverture ouverture)
    : m_path(path), m_file(path) {
    // Unbuffered hands each block to the system at once, so a write error shows in write() and not
    // later.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(ouverture == Ouverture::Creation ? "Impossible de créer le fichier « %1 » : %2"
                                              : "Impossible d'écrire le fichier « %1 » : %2");
}

FichierAtomique::~FichierAtomique() = default;

void FichierAtomique::write(const char* data, qint64 size) {
    if (m_file.write(data, size) != size)
        fail("Impossible d'écrire le fichier « %1 » : %2");
}

void FichierAtomique::commit() {
    if (!m_file.commit())
        fail("Impossible d'écrire le fichier « %1 » : %2");
}

void FichierAtomique::fail(const char* what) {
    throw EngineError(
        QString::fromUtf8(what).arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

void ecrireFichierAtomique(const QString& path, const QByteArray& bytes) {
    FichierAtomique file(path);
    file.write(bytes);
    file.commit();
}

} // namespace store
