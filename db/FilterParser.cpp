/*
 * Turns a filter text into a list of field, operator and value conditions. parseFilter() drives
 * one Scanner over the text from left to right, and each token read moves the scanner's position
 * forward, so the calls must follow the order of the grammar. The first token that does not fit
 * raises an EngineError, and then no list is returned.
 */
#include "FilterParser.h"

#include "EngineError.h"

namespace engine {

namespace {
class Scanner {
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    void skipBlanks() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool atEnd() {
        skipBlanks();
        return m_pos >= m_text.size();
    }
    QString identifier() {
        skipBlanks();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
            ++m_pos;
        // The position test comes first: at the end of the text there is no character at start to
        // look at.
        if (m_pos == start || m_text[start].isDigit())
            fail(QStringLiteral("nom de champ attendu"));
        return m_text.mid(start, m_pos - start);
    }
    QString comparison() {
        skipBlanks();
        // The longer operators come first, or "<>" would be read as "<" and leave ">" where the
        // quoted value should start.
        static const char16_t* const operators[] = {u"<>", u">=", u"<=", u"=", u"<", u">"};
        for (const char16_t* op : operators) {
            QString o = QString::fromUtf16(op);
            if (m_text.mid(m_pos, o.size()) == o) {
                m_pos += o.size();
                return o;
            }
        }
        fail(QStringLiteral("opérateur de comparaison attendu"));
        return {};
    }
    QString quoted() {
        skipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != u'\'')
            fail(QStringLiteral("valeur entre apostrophes attendue"));
        ++m_pos;
        QString value;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("apostrophe fermante manquante"));
            const QChar c = m_text[m_pos++];
            if (c == u'\'') {
                // A doubled quote adds one quote and the value goes on: 'l''eau' reads as l'eau.
                if (m_pos < m_text.size() && m_text[m_pos] == u'\'') {
                    value += c;
                    ++m_pos;
                    continue;
                }
                return value;
            }
            value += c;
        }
    }
    [[noreturn]] void fail(const QString& why) const {
        throw EngineError(QStringLiteral("Filtre incorrect « %1 » : %2 (position %3).")
                              .arg(m_text, why)
                              .arg(m_pos + 1),
                          EngineError::Kind::RefusedInput);
    }

private:
    // Held by reference, so the text must outlive the scanner.
    const QString& m_text;
    qsizetype m_pos = 0;
};
} // namespace

std::vector<FilterCondition> parseFilter(const QString& text) {
    std::vector<FilterCondition> conditions;
    Scanner scan(text);
    if (scan.atEnd())
        return conditions;
    for (;;) {
        FilterCondition c;
        c.field = scan.identifier();
        c.op = scan.comparison();
        c.value = scan.quoted();
        conditions.push_back(std::move(c));
        if (scan.atEnd())
            break;
        // After an "and" the loop wants a full condition, so a trailing "and" is refused by
        // identifier().
        if (scan.identifier().compare(QStringLiteral("and"), Qt::CaseInsensitive) != 0)
            scan.fail(QStringLiteral("« and » attendu"));
    }
    return conditions;
}

} // namespace engine
