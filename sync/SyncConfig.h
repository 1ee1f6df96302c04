#pragma once

#include <QString>

namespace engine {

// This computer's part in the exchange: the shared folder and the name it publishes under,
// kept in Data/Synchronisation/synchronisation.ini ([Synchronisation] Dossier=, Ordinateur=).
// Data/Synchronisation is this computer's own: never published, backed up or restored.
struct SyncConfig {
    QString dossier;    // the folder that the sync service shares
    QString ordinateur; // this computer's name, a folder name in it

    // Both are set: the data folder takes part in an exchange.
    bool isSet() const { return !dossier.isEmpty() && !ordinateur.isEmpty(); }

    // What load() reads; an empty config when there is no file. Raises EngineError when the
    // file cannot be read.
    static SyncConfig load();
    // Writes both keys in one replacement of the file, making Data/Synchronisation when
    // missing. Raises EngineError (RefusedInput) for an unsafe computer name or an empty
    // folder, or when the file cannot be written.
    void save() const;

    // Why a computer name cannot be a folder name of the shared folder (French, to show
    // after "Le nom d'ordinateur « x » ..."), or empty when it can: refused empty, with "/"
    // or "\", beginning with ".", with a control character, longer than 64 characters.
    static QString checkComputerName(const QString& name);

    // Data/Synchronisation and what it holds.
    static QString localFolder();     // <data>/Synchronisation
    static QString file();            // <data>/Synchronisation/synchronisation.ini
    static QString publishedFolder(); // <data>/Synchronisation/publies
    static QString stateFile();       // <data>/Synchronisation/etat.json
    // The conflict copies of accounts set aside, laid out as the data folder.
    static QString setAsideFolder(); // <data>/Synchronisation/copies-en-conflit
};

} // namespace engine
