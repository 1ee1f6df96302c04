#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

namespace engine {

// What this computer knows of its exchanges, kept in Data/Synchronisation/etat.json:
// its last snapshot published, and for each other computer the last snapshot of it that
// was taken in, with the summary of that merge.
//   { "publie": { "id": "…", "date": iso },
//     "recus": { "PORTABLE": { "id": "…", "date": iso, "incorpore": iso,
//                              "fusion": true, "resume": "…" } },
//     "etats": { "PC-SALON": 4, "PORTABLE": 7 } }
// "etats" is the version vector of the data: the states of every computer (this one's
// own published ones too) that the data includes; absent before the first exchange.
struct ExchangeState {
    struct Published {
        QString id;
        QDateTime date;
        bool operator==(const Published&) const = default;
    };
    struct Received {
        QString id;          // the snapshot taken in
        QDateTime date;      // its date (the other computer's)
        QDateTime incorpore; // when this computer took it in
        bool fusion = false; // merged with local changes, rather than taken whole
        QString resume;      // the summary of that merge, in French, as shown to the user
        bool operator==(const Received&) const = default;
    };

    std::optional<Published> publie;
    QMap<QString, Received> recus; // by computer name
    QMap<QString, qint64> etats;   // see VersionVector

    // The ids taken in, by computer: what publish() writes as "incorpore".
    QMap<QString, QString> incorporated() const;

    QByteArray toJson() const;
    // Nothing when the bytes are not such a state (a field of the wrong type, an empty id).
    static std::optional<ExchangeState> fromJson(const QByteArray& bytes);

    // SyncConfig::stateFile(): an empty state when there is none; raises EngineError when
    // it cannot be read or is not a state. save() replaces the file at once.
    static ExchangeState load();
    void save() const;

    bool operator==(const ExchangeState&) const = default;
};

} // namespace engine
