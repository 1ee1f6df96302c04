#pragma once

#include "ConflictCopies.h"
#include "Presence.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class Dialogs;
class QWidget;

// The exchange between computers as Keskaro's windows meet it: at start the other
// computers' snapshots taken in (a box says when Keskaro is open on one of them, another
// asks the choices a merge leaves), at quit this computer's data published, and meanwhile
// the presence file kept fresh. Everything it does is an engine::Exchange operation.
class SyncSession : public QObject {
    Q_OBJECT
public:
    explicit SyncSession(Dialogs& dialogs, QObject* parent = nullptr);
    ~SyncSession() override;

    // Before the windows read the data: says who else has Keskaro open, then takes in.
    void atStart(QWidget* parent);
    // After the closing backup: publishes, then withdraws the presence file.
    void atQuit(QWidget* parent);

    // Takes in what every other computer published, asking the user what only he can
    // decide. True when the data was replaced (the windows read it again).
    bool receive(QWidget* parent);
    // Publishes now; false when it failed (the box said why).
    bool publish(QWidget* parent);

    // The shared folder or this computer's name was just set: the presence file follows
    // (withdrawn under the old setting, written under the new one).
    void settingChanged(QWidget* parent);

    // What the last take-in did, in French; empty when nothing was taken this session.
    const QString& lastSummary() const { return m_lastSummary; }

    // Offers to merge the conflict copies that a sync service left in the data folder; a
    // copy of an account that the user does not want merged is set aside, out of the
    // account folder. True when the data was replaced.
    bool mergeConflictCopies(QWidget* parent);
    // Offers again the copies set aside; one not merged stays aside. True when the data was
    // replaced (dataReplaced() is then emitted).
    bool mergeSetAsideCopies(QWidget* parent);

signals:
    void dataReplaced();

private:
    bool offerCopies(const QList<engine::ConflictCopy>& copies, QWidget* parent, bool inDataFolder);
    void startPresence();
    void stopPresence();

    Dialogs& m_dialogs;
    std::unique_ptr<engine::Presence> m_presence;
    QTimer m_refresh;
    QString m_lastSummary;
};
