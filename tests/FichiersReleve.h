#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Statement files for the import tests: our own small ones in tests/releves, and the real
// downloads from public projects kept beside the project's root (never copied into it).
namespace fichiers {

inline QString releve(const QString& name) {
    return QDir(QStringLiteral(KESKARO_TESTS_DIR "/releves")).filePath(name);
}

inline QByteArray contenu(const QString& name) {
    QFile file(releve(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture manquante : %s", qPrintable(name));
    return file.readAll();
}

// The folder of the real bank files: $KESKARO_BANK_FILES, else ../shared/bank-files from
// the project's root. Empty when it is not there.
inline QString banque() {
    QString folder = qEnvironmentVariable("KESKARO_BANK_FILES");
    if (folder.isEmpty())
        folder = QDir::cleanPath(QStringLiteral(KESKARO_TESTS_DIR "/../../shared/bank-files"));
    return QDir(folder).exists() ? folder : QString();
}

} // namespace fichiers
