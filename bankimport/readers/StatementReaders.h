#pragma once

#include "BankStatement.h"
#include "EngineError.h"

#include <QString>

// The three readers behind readStatement, each on text already decoded.
namespace engine::lecture {

// "Le fichier « nom », ligne n : quoi" (without the line when n is 0).
EngineError erreur(const QString& name, int line, const QString& what);
// A text of the file as a message quotes it: cut short past 80 characters, so that a
// label as long as ReadLimits allow does not fill the screen.
QString cited(const QString& text);
// A file past one of the ReadLimits, at that line (0 when none): what is over the bound
// ("la ligne fait", "le fichier compte"), the bound and its unit.
EngineError tooMuch(const QString& name, int line, const QString& what, qint64 bound,
                    const QString& unit);

void readOfx(const QString& text, const QString& name, StatementFile& out);
void readQif(const QString& text, const QString& name, StatementFile& out);
void readCsv(const QString& text, const QString& name, const ReadOptions& options,
             StatementFile& out);

} // namespace engine::lecture
