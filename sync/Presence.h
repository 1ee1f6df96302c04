#pragma once

#include "SyncConfig.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace engine {

// Who has Keskaro open, so that a computer can say that the other one is being used:
// <shared>/Keskaro/presence/<ORDINATEUR>.json { "depuis": iso, "vu": iso, "programme": v }.
// The program announces itself at start, refreshes "vu" every minute and withdraws at quit;
// a file whose "vu" is older than StaleAfterSeconds was left by a crash and is ignored.
class Presence {
public:
    static constexpr int StaleAfterSeconds = 5 * 60;

    struct Entry {
        QString ordinateur;
        QDateTime depuis;
        QDateTime vu;
        QString programme;
    };

    // `now` gives the present moment (tests fix it); unset: the system clock.
    explicit Presence(SyncConfig config, QString programVersion = {},
                      std::function<QDateTime()> now = {});

    // Each raises EngineError when the presence file cannot be written.
    void announce(); // "depuis" and "vu" now
    void refresh();  // "vu" now ("depuis" kept; announces when the file is gone)
    void withdraw(); // removes this computer's file; a file already gone is no error

    // The other computers whose "vu" is less than StaleAfterSeconds before `now`, by name.
    // Unreadable files are passed over.
    QList<Entry> othersOpen(const QDateTime& now) const;

    // "Keskaro est ouvert sur « PC-SALON » depuis 14 h 02", or with the date when it is
    // not the day of `now`: "… depuis le 14/12/2026 à 14 h 02".
    static QString text(const Entry& entry, const QDateTime& now);

    QString file() const; // this computer's presence file

private:
    void write(const QDateTime& depuis, const QDateTime& vu) const;
    QDateTime now() const;

    SyncConfig m_config;
    QString m_version;
    std::function<QDateTime()> m_now;
    QDateTime m_depuis;
};

} // namespace engine
