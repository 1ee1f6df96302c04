#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A temporary program folder with a fresh data tree, laid by the same code as the
// install step; the store's paths and the database "Compte" point at it while it lives.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool withData = true);
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString compte() const; // Data/Compte
    QString file(const QString& relative) const;

    // Adds a row to an account table by plain SQL (fixtures only).
    struct Row {
        QString val;
        QDate date;
        QString description;
        QString categorie;
        double prix = 0;
        QString type = QStringLiteral("immédiat");
    };
    void addRows(const QString& account, const QList<Row>& rows) const;
    void createAccount(const QString& account) const;
    int rowCount(const QString& account) const;

private:
    QTemporaryDir m_dir;
};
