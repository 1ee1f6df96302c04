#pragma once

#include <QChar>
#include <QString>
#include <vector>

namespace engine {

// A category's name and balance, as the account state window last computed them.
struct CategoryBalance {
    QString nom;
    double solde = 0;
};

// Evaluates a sum and difference of categories ("Salaire + Loyer - Courses"): terms
// separated by "+" and "-", blanks around a term ignored. A term names the first category
// equal to it when the letters a to z are compared without regard to case; a term that
// names none, or is empty, adds nothing. Never fails.
double CalculCategories(const QString& texte, const std::vector<CategoryBalance>& soldes);

// The text that shows a result: "= 650.00 €", with its francs when asked.
QString calculationResultText(double resultat, QChar decimalSeparator, bool francs);

} // namespace engine
