#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace engine {

class Table;
struct StatementHeader;

// What an export of the statement writes to, each kind of file through its own API.
class StatementSink {
public:
    virtual ~StatementSink() = default;
    virtual void label(const QString& text) = 0; // a word of the heading lines
    virtual void text(const QString& text) = 0;
    virtual void date(const QDate& day) = 0;
    virtual void amount(double euros) = 0;
    virtual void empty() = 0;
    virtual void endRow() = 0;
    virtual void titleRow(const QStringList& titles) = 0; // a whole row
};

// Walks the statement as every export lays it out: the account, the period and the four
// balances, a blank line, the columns' titles, then each row of the table with the
// statement's columns (an empty cell where the file has no such column or no value).
void writeStatement(const Table& table, const StatementHeader& entete, StatementSink& sink);

} // namespace engine
