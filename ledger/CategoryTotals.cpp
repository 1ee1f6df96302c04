/*
 * Works out a sum written as category names joined by plus and minus signs, looking up each name
 * in a list of balances, and words a result in euros, with francs on request. The text is read
 * once from left to right: a sign closes the term before it and sets how the next one counts.
 */
#include "CategoryTotals.h"

#include "AmountText.h"

namespace engine {

namespace {
QChar capitalAscii(QChar c) {
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
}

// Only a to z are folded: "Loyer" matches "LOYER", but "é" and "É" stay different.
bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (capitalAscii(a[i]) != capitalAscii(b[i]))
            return false;
    }
    return true;
}

QStringView trimBlanks(QStringView term) {
    while (!term.isEmpty() && term.front() == u' ')
        term = term.mid(1);
    while (!term.isEmpty() && term.back() == u' ')
        term.chop(1);
    return term;
}

// The first balance whose name matches is taken; an unknown name counts as zero.
double balanceOf(QStringView term, const std::vector<CategoryBalance>& soldes) {
    for (const CategoryBalance& s : soldes) {
        if (sameName(s.nom, term))
            return s.solde;
    }
    return 0;
}
} // namespace

double CalculCategories(const QString& texte, const std::vector<CategoryBalance>& soldes) {
    double resultat = 0;
    bool plus = true;
    qsizetype start = 0;
    // The text is read as if it ended with "+", so the last term is closed like the others.
    for (qsizetype i = 0; i <= texte.size(); ++i) {
        const bool end = i == texte.size();
        if (!end && texte[i] != u'+' && texte[i] != u'-')
            continue;
        const QStringView term = trimBlanks(QStringView(texte).mid(start, i - start));
        // An empty term adds nothing, yet its sign still takes effect below: with A at 10 and B at
        // 4, "-A+B" gives -6, and in "A-+B" the last sign wins, giving 14.
        if (!term.isEmpty()) {
            const double solde = balanceOf(term, soldes);
            resultat = plus ? resultat + solde : resultat - solde;
        }
        plus = end || texte[i] == u'+';
        start = i + 1;
    }
    return resultat;
}

QString calculationResultText(double resultat, QChar decimalSeparator, bool francs) {
    const QString euros = formatFixed2(resultat, decimalSeparator);
    QString texte = QStringLiteral("= ") + euros + QStringLiteral(" €");
    // The francs are worked out from the formatted euros, not from resultat, so they follow the
    // amount shown.
    if (francs)
        texte += u' ' + francEcho(euros, decimalSeparator);
    return texte;
}

} // namespace engine
