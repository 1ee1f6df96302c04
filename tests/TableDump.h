#pragma once

#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <string>

// Every row of a table file in append order, its columns joined by "|" as SQLite
// gives them (dates in ISO form, NULL for an empty field).
inline QStringList dumpTable(const QString& file, const char* columns) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db,
                            std::string("SELECT ") + columns + " FROM Operations ORDER BY rowid");
    QStringList rows;
    while (query.executeStep()) {
        QStringList fields;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            const SQLite::Column c = query.getColumn(i);
            fields << (c.isNull() ? QStringLiteral("NULL") : QString::fromUtf8(c.getText()));
        }
        rows << fields.join(u'|');
    }
    return rows;
}

// The Categorie of every row of a table file, in row order (NULL reads as empty).
inline QStringList categoriesIn(const QString& file) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement rows(db, "SELECT Categorie FROM Operations ORDER BY rowid");
    QStringList names;
    while (rows.executeStep())
        names << QString::fromUtf8(rows.getColumn(0).getText());
    return names;
}

inline void execOnTable(const QString& file, const char* sql) {
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
}
