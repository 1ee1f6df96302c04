#pragma once

#include "EngineError.h"
#include "ReleveBancaire.h"

#include <QString>

// The three readers behind lireReleve, each on text already decoded.
namespace store::lecture {

// "Le fichier « nom », ligne n : quoi" (without the line when n is 0).
EngineError erreur(const QString& name, int line, const QString& what);

void lireOfx(const QString& text, const QString& name, FichierReleve& out);
void lireQif(const QString& text, const QString& name, FichierReleve& out);
void lireCsv(const QString& text, const QString& name, const OptionsLecture& options,
             FichierReleve& out);

} // namespace store::lecture
