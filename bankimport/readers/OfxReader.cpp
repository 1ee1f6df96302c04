// OFX files, versions 1 (SGML: closing tags optional on values) and 2 (XML), read by one
// tolerant pass: a value is the text after its tag, an element without text is an
// aggregate that its closing tag ends. Comments, processing instructions and CDATA
// sections are understood; unknown tags are kept and never looked at.

#include "BankText.h"
#include "ReadLimits.h"
#include "StatementReaders.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <deque>
#include <vector>

namespace engine::lecture {

namespace {

// Turns OFX text into account statements in two stages. A single scan builds a flat list of
// elements that refer to each other by index, with an unnamed root at index 0; a read-only tree
// then takes over that list and finds elements by name. Indexes serve as links throughout, so
// elements may be moved to another parent but are never removed. The last stage walks each
// statement element and fills its account, period, operations, currency and balance. Structure
// that breaks off, and dates or amounts that do not read, end the reading with an error that names
// the file.
struct Node {
    QString name; // upper case
    QString text;
    // Index of the enclosing element. Only the root keeps -1.
    int parent = -1;
    std::vector<int> children;
    // Line of the start tag, kept so that errors found long after the scan can still point into
    // the file.
    int line = 0;
};

// Aggregates that hold the statement: one of them left open is an aggregate whose end tag
// is missing, never an empty value.
const QSet<QString>& keyAggregates() {
    // The names are upper case because the parser raises tags to upper case before it compares
    // them. Being listed here has two effects: the element keeps its children when an outer tag
    // closes it, and a second start tag of the same name ends the first.
    static const QSet<QString> names = {
        QStringLiteral("OFX"),
        QStringLiteral("BANKMSGSRSV1"),
        QStringLiteral("CREDITCARDMSGSRSV1"),
        QStringLiteral("STMTTRNRS"),
        QStringLiteral("CCSTMTTRNRS"),
        QStringLiteral("STMTRS"),
        QStringLiteral("CCSTMTRS"),
        QStringLiteral("BANKTRANLIST"),
        QStringLiteral("STMTTRN"),
        QStringLiteral("BANKACCTFROM"),
        QStringLiteral("CCACCTFROM"),
        QStringLiteral("LEDGERBAL"),
    };
    return names;
}

// Decodes once and never looks again at what it produced, so "&amp;lt;" gives "&lt;" and not "<".
// An entity it does not know stays in the text as written.
QString decodeEntities(const QString& text) {
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        // Looked for near the '&' only: a text full of '&' stays one pass.
        const qsizetype found = QStringView(text).mid(i, 11).indexOf(u';');
        // The window of 11 characters begins at the '&', so the ';' may be at most 10 places on.
        // The longest numeric forms in range without leading zeros, such as "&#x10FFFF;", still
        // fit. In "A &amp; B" the '&' is at 2, found is 4 and semi is 6.
        const qsizetype semi = found < 0 ? -1 : i + found;
        if (semi < 0) {
            out += text[i];
            continue;
        }
        const QString entity = text.mid(i + 1, semi - i - 1);
        QString replacement;
        if (entity == QStringLiteral("amp"))
            replacement = QStringLiteral("&");
        else if (entity == QStringLiteral("lt"))
            replacement = QStringLiteral("<");
        else if (entity == QStringLiteral("gt"))
            replacement = QStringLiteral(">");
        else if (entity == QStringLiteral("quot"))
            replacement = QStringLiteral("\"");
        else if (entity == QStringLiteral("apos"))
            replacement = QStringLiteral("'");
        else if (entity == QStringLiteral("nbsp"))
            replacement = QChar(0x00A0);
        else if (entity.startsWith(u'#')) {
            // Both "&#233;" and "&#xE9;" give code 233. If the digits do not parse, ok is false
            // and the replacement stays null.
            bool ok = false;
            const uint code = entity.startsWith(QStringLiteral("#x"), Qt::CaseInsensitive)
                                  ? entity.mid(2).toUInt(&ok, 16)
                                  : entity.mid(1).toUInt(&ok, 10);
            // Zero and values beyond the Unicode range are refused here, so they remain in the
            // text as plain characters.
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t point = code;
                replacement = QString::fromUcs4(&point, 1);
            }
        }
        // A null replacement means that no branch recognised the entity. Only the '&' is copied
        // then, and the scan goes on with the character after it, so another entity starting
        // within the window is still found.
        if (replacement.isNull()) {
            out += text[i];
            continue;
        }
        out += replacement;
        // The loop's own increment then steps over the ';'.
        i = semi;
    }
    return out;
}

// Keeps references to the text and the file name, so both must outlive it. It serves for one run,
// because run() moves the nodes out.
class Parser {
public:
    Parser(const QString& text, const QString& name) : s(text), m_name(name) {
        // The root has index 0 and stays at the bottom of the stack, so addChild() always finds a
        // parent and close() has a place to stop.
        nodes.push_back(Node{});
        stack.push_back(0);
    }

    std::deque<Node> run() {
        const qsizetype n = s.size();
        while (i < n) {
            const qsizetype lt = s.indexOf(u'<', i);
            if (lt < 0) {
                advance(n);
                // Text that comes before the first tag, such as the header lines of version 1, or
                // after a closing tag is passed over here. Text after a start tag was already
                // taken by readValue().
                break;
            }
            advance(lt);
            if (skipSpecial())
                continue;
            // Saved before moving on, since reading the tag and its value may advance the line
            // counter past the place an error should name.
            const int tagLine = line;
            const qsizetype gt = s.indexOf(u'>', i);
            if (gt < 0)
                throw incomplete(tagLine);
            // Checked before the tag's text is copied, so an oversized tag is refused without
            // making that copy.
            if (gt - i - 1 > ReadLimits::ValueLength)
                throw tooMuch(m_name, tagLine, QStringLiteral("une balise fait"),
                              ReadLimits::ValueLength, QStringLiteral("caractères"));
            const QString inner = s.mid(i + 1, gt - i - 1).trimmed();
            advance(gt + 1);
            if (inner.startsWith(u'/')) {
                close(inner.mid(1).trimmed().toUpper());
                continue;
            }
            const bool selfClosing = inner.endsWith(u'/');
            qsizetype end = 0;
            // The name ends at the first blank or '/', which drops attributes and lets "<MEMO/>"
            // give MEMO.
            while (end < inner.size() && !inner[end].isSpace() && inner[end] != u'/')
                ++end;
            const QString tag = interned(inner.left(end).toUpper());
            if (tag.isEmpty())
                throw erreur(m_name, tagLine,
                             QStringLiteral("la balise « <%1> » est illisible.").arg(cited(inner)));
            count(tag, tagLine);
            // Such an element has neither text nor children, so it is recorded without being
            // opened and no closing tag is expected for it.
            if (selfClosing) {
                addChild(tag, QString(), tagLine);
                continue;
            }
            const QString value = readValue();
            if (value.size() > ReadLimits::ValueLength)
                throw tooMuch(m_name, tagLine,
                              QStringLiteral("le texte de la balise <%1> fait").arg(tag),
                              ReadLimits::ValueLength, QStringLiteral("caractères"));
            // Text makes the element a plain value: it is never put on the stack, so a missing
            // closing tag does no harm. In "<TRNAMT>-12.50<MEMO>x" both become children of the
            // same open element.
            if (!value.isEmpty()) {
                addChild(tag, value, tagLine);
                skipClosing(tag);
            } else {
                // Must come before addChild(): otherwise the new element would become a child of
                // the unclosed one instead of its sibling.
                closeSameAggregate(tag);
                // Values left unclosed never come here: only aggregates and empty values
                // stay open.
                if (static_cast<int>(stack.size()) > ReadLimits::Depth)
                    throw tooMuch(m_name, tagLine, QStringLiteral("les balises s'imbriquent sur"),
                                  ReadLimits::Depth, QStringLiteral("niveaux"));
                // Without text, an aggregate and an empty value look alike, so both are opened
                // here; close() tells them apart later. The root counts in the stack size tested
                // above, so at most Depth elements are open at once.
                stack.push_back(addChild(tag, QString(), tagLine));
            }
        }
        // Closing an outer element also ends everything inside it, so what remains above the root
        // was never closed at the outer level. The outermost one, stack[1], is the one reported.
        if (stack.size() > 1) {
            const Node& open = nodes[stack[1]];
            throw erreur(m_name, 0,
                         QStringLiteral("le fichier est incomplet : la balise <%1> ouverte "
                                        "ligne %2 n'est jamais fermée (fichier tronqué ?).")
                             .arg(open.name)
                             .arg(open.line));
        }
        // The explicit move is needed because a member is not moved out by a plain return.
        return std::move(nodes);
    }

private:
    // Every change of the position goes through here, which keeps the line number in step with it.
    // Only line feeds count, so a CR LF pair is one line.
    void advance(qsizetype to) {
        for (; i < to; ++i) {
            if (s[i] == u'\n')
                ++line;
        }
    }

    // Statements and their lines, counted as their tags come so that a file with too many
    // is refused before it is all held.
    void count(const QString& tag, int at) {
        // The counter grows only when the name matches, thanks to the short circuit. A file with
        // exactly the limit passes; the next operation is refused.
        if (tag == QLatin1String("STMTTRN") && ++operations > ReadLimits::Operations)
            throw tooMuch(m_name, at, QStringLiteral("le fichier compte"), ReadLimits::Operations,
                          QStringLiteral("opérations"));
        if ((tag == QLatin1String("STMTRS") || tag == QLatin1String("CCSTMTRS")) &&
            ++statements > ReadLimits::Statements)
            throw tooMuch(m_name, at, QStringLiteral("le fichier compte"), ReadLimits::Statements,
                          QStringLiteral("comptes"));
    }

    // One copy of each tag name for all its elements: OFX has a few hundred names, each
    // written many times. A file of ever new names keeps a copy each, as without this.
    QString interned(const QString& tag) {
        const auto known = names.constFind(tag);
        if (known != names.constEnd())
            return *known;
        // Past 1024 different names nothing more is remembered, which bounds the table; later
        // names are still returned and work the same.
        if (names.size() < 1024)
            names.insert(tag, tag);
        return tag;
    }

    EngineError incomplete(int at) const {
        return erreur(m_name, at,
                      QStringLiteral("le fichier s'arrête au milieu d'une balise "
                                     "(fichier tronqué ?)."));
    }

    // Comments, processing instructions and declarations: skipped. True when one was.
    bool skipSpecial() {
        // The search starts after the opening mark, so "<!-->" does not close on its own dashes.
        // The end mark must exist, or the file counts as cut short.
        const auto skipTo = [&](const QString& end, qsizetype from) {
            const qsizetype at = s.indexOf(end, from);
            if (at < 0)
                throw incomplete(line);
            advance(at + end.size());
        };
        if (QStringView(s).mid(i, 4) == u"<!--") {
            skipTo(QStringLiteral("-->"), i + 4);
            return true;
        }
        // A section met here follows no start tag directly, so its text belongs to no element. One
        // that is part of a value is consumed by readValue().
        if (QStringView(s).mid(i, 9) == u"<![CDATA[") {
            skipTo(QStringLiteral("]]>"), i + 9);
            return true;
        }
        if (QStringView(s).mid(i, 2) == u"<?") {
            skipTo(QStringLiteral("?>"), i + 2);
            return true;
        }
        // Tested last because comments and CDATA sections also begin with "<!". Tried first, it
        // would stop at a '>' inside them and read the rest as tags.
        if (QStringView(s).mid(i, 2) == u"<!") {
            skipTo(QStringLiteral(">"), i + 2);
            return true;
        }
        return false;
    }

    // The text after a start tag up to the next tag, CDATA sections included as they
    // stand, comments left out.
    QString readValue() {
        QString value;
        for (;;) {
            qsizetype next = s.indexOf(u'<', i);
            if (next < 0)
                next = s.size();
            // Decoded piece by piece, so that entities are replaced in ordinary text while a CDATA
            // section keeps its '&' as it is. "A<!-- x -->B" gives "AB".
            value += decodeEntities(s.mid(i, next - i));
            advance(next);
            const QStringView rest = QStringView(s).mid(i);
            if (rest.startsWith(u"<![CDATA[")) {
                const qsizetype end = s.indexOf(QStringLiteral("]]>"), i + 9);
                if (end < 0)
                    throw incomplete(line);
                value += s.mid(i + 9, end - i - 9);
                advance(end + 3);
                continue;
            }
            if (rest.startsWith(u"<!--")) {
                const qsizetype end = s.indexOf(QStringLiteral("-->"), i + 4);
                if (end < 0)
                    throw incomplete(line);
                advance(end + 3);
                continue;
            }
            break;
        }
        // Trimmed only once the pieces are joined, so blanks beside a comment within the value
        // survive. Line ends and indentation between two aggregates come out as an empty value,
        // which is how run() recognises an aggregate.
        return value.trimmed();
    }

    // Consumes the closing tag of a value just read, if it is there; otherwise the position does
    // not move. Left to close(), that tag could end an open outer element of the same name, since
    // the value itself is not on the stack.
    void skipClosing(const QString& tag) {
        qsizetype j = i;
        if (j + 2 + tag.size() >= s.size() || s[j] != u'<' || s[j + 1] != u'/')
            return;
        j += 2;
        if (QStringView(s).mid(j, tag.size()).compare(tag, Qt::CaseInsensitive) != 0)
            return;
        j += tag.size();
        while (j < s.size() && s[j].isSpace())
            ++j;
        // The '>' must follow the name, blanks aside: after a NAME value, "</NAMES>" is left for
        // run().
        if (j < s.size() && s[j] == u'>')
            advance(j + 1);
    }

    // Links parent and child both ways. The parent is the innermost open element, so children are
    // added in document order.
    int addChild(const QString& tag, const QString& text, int at) {
        const int parent = stack.back();
        const int index = static_cast<int>(nodes.size());
        nodes.push_back(Node{tag, text, parent, {}, at});
        nodes[parent].children.push_back(index);
        return index;
    }

    // Ends the innermost open element of that name. The elements opened after it and
    // never closed were values left empty, and their children move up to their parent;
    // an aggregate left open (some banks never close BANKTRANLIST) ends here with its
    // children.
    void close(const QString& tag) {
        qsizetype k = static_cast<qsizetype>(stack.size()) - 1;
        // The search stops at the root without comparing its name, so the root can never be
        // closed.
        while (k > 0 && nodes[stack[k]].name != tag)
            --k;
        if (k == 0)
            return; // a closing tag with nothing to close: ignored
        while (static_cast<qsizetype>(stack.size()) - 1 > k) {
            const int open = stack.back();
            stack.pop_back();
            Node& node = nodes[open];
            // An element without children is already right where it is, and a key aggregate keeps
            // its own.
            if (node.children.empty() || keyAggregates().contains(node.name))
                continue;
            std::vector<int> moved = std::move(node.children);
            node.children.clear();
            // In "<STMTTRN><MEMO><NAME>Shop</STMTTRN>", NAME was stored under the empty MEMO and
            // moves up to STMTTRN, where readOfx() looks for it. Elements are popped innermost
            // first, so children can climb several levels, and since the popped element was its
            // parent's last child, appending them keeps document order.
            for (const int child : moved) {
                nodes[child].parent = node.parent;
                nodes[node.parent].children.push_back(child);
            }
        }
        stack.pop_back();
    }

    // A statement line opened while the previous one is still open ends the previous one.
    void closeSameAggregate(const QString& tag) {
        if (!keyAggregates().contains(tag))
            return;
        // The whole stack is searched because empty values may lie open above the aggregate.
        // close() changes the stack being looped over, so the function must return right after it.
        for (const int open : stack) {
            if (nodes[open].name == tag) {
                close(tag);
                return;
            }
        }
    }

    const QString& s;
    const QString& m_name;
    qsizetype i = 0;
    int line = 1;
    int operations = 0;
    int statements = 0;
    std::deque<Node> nodes; // no copy of them all each time they outgrow their room
    // Indexes of the open elements, from the root at the bottom to the innermost, each one the
    // parent of the next.
    std::vector<int> stack;
    QHash<QString, QString> names;
};

// Read-only lookups over the parser's nodes, with the same indexes. An index of -1 stands for an
// element that does not exist.
class Tree {
public:
    explicit Tree(std::deque<Node> nodes) : m_nodes(std::move(nodes)) {}

    const Node& node(int index) const { return m_nodes[index]; }

    // Looks at direct children only and returns the first of that name. The parent must be a real
    // index here; text() is the one that accepts -1.
    int child(int parent, const char* name) const {
        for (const int c : m_nodes[parent].children) {
            if (m_nodes[c].name == QLatin1String(name))
                return c;
        }
        return -1;
    }
    // Accepting -1 lets calls be chained, as with the NAME inside an optional PAYEE. A missing
    // element and an empty one give the same empty text.
    QString text(int parent, const char* name) const {
        const int c = parent < 0 ? -1 : child(parent, name);
        return c < 0 ? QString() : m_nodes[c].text;
    }
    // Every element of those names under parent, in document order, not looking inside them.
    void findAll(int parent, const QStringList& names, std::vector<int>& out) const {
        // Adds to out without clearing it. The recursion stays shallow because the parser limits
        // how many elements can be open.
        for (const int c : m_nodes[parent].children) {
            if (names.contains(m_nodes[c].name))
                out.push_back(c);
            else
                findAll(c, names, out);
        }
    }

private:
    std::deque<Node> m_nodes;
};

// An absent optional date gives an invalid QDate, which callers test with isValid(). A date that
// is present but does not read is an error even when it is optional.
QDate readDate(const Tree& tree, int parent, const char* tag, const QString& name, int line,
               bool required) {
    const QString text = tree.text(parent, tag);
    if (text.isEmpty()) {
        if (required)
            throw erreur(
                name, line,
                QStringLiteral("une opération n'a pas de date (<%1>).").arg(QLatin1String(tag)));
        return {};
    }
    const QDate date = BankText::ofxDate(text);
    if (!date.isValid())
        throw erreur(
            name, line,
            QStringLiteral("la date « %1 » n'existe pas ou ne se lit pas.").arg(cited(text)));
    return date;
}

} // namespace

void readOfx(const QString& text, const QString& name, StatementFile& out) {
    const Tree tree(Parser(text, name).run());
    std::vector<int> ofx;
    // The search starts from the root and goes to any level. Only the first OFX element found is
    // used below.
    tree.findAll(0, {QStringLiteral("OFX")}, ofx);
    if (ofx.empty())
        throw erreur(name, 0, QStringLiteral("ce n'est pas un fichier OFX (aucune balise <OFX>)."));

    // Both kinds in one pass: a statement left open around another one (a missing end tag)
    // holds it, and each operation belongs to one statement only.
    std::vector<int> statements;
    tree.findAll(ofx.front(), {QStringLiteral("STMTRS"), QStringLiteral("CCSTMTRS")}, statements);
    if (statements.empty())
        throw erreur(name, 0,
                     QStringLiteral("le fichier ne contient aucun relevé de compte bancaire ou "
                                    "de carte."));

    for (const int st : statements) {
        AccountStatement releve;
        releve.devise = tree.text(st, "CURDEF").trimmed().toUpper();
        int account = tree.child(st, "BANKACCTFROM");
        if (account < 0) {
            account = tree.child(st, "CCACCTFROM");
            // Any statement without BANKACCTFROM takes this type, even if CCACCTFROM is missing
            // too. An ACCTTYPE in the account element replaces it.
            releve.typeCompte = QStringLiteral("CREDITCARD");
        }
        if (account >= 0) {
            releve.banque = tree.text(account, "BANKID").trimmed();
            releve.agence = tree.text(account, "BRANCHID").trimmed();
            releve.compte = tree.text(account, "ACCTID").trimmed();
            const QString type = tree.text(account, "ACCTTYPE").trimmed().toUpper();
            if (!type.isEmpty())
                releve.typeCompte = type;
        }
        std::vector<int> lists;
        tree.findAll(st, {QStringLiteral("BANKTRANLIST")}, lists);
        for (const int list : lists) {
            const int at = tree.node(list).line;
            const QDate start = readDate(tree, list, "DTSTART", name, at, false);
            const QDate end = readDate(tree, list, "DTEND", name, at, false);
            // Several lists widen one period: 1 to 15 March and 16 to 31 March give 1 to 31 March.
            // A date that is missing leaves the period as it was.
            if (start.isValid() && (!releve.debut.isValid() || start < releve.debut))
                releve.debut = start;
            if (end.isValid() && (!releve.fin.isValid() || end > releve.fin))
                releve.fin = end;
        }
        std::vector<int> lines;
        // Searched from the statement and not from the lists, so operations placed outside a
        // BANKTRANLIST are read too.
        tree.findAll(st, {QStringLiteral("STMTTRN")}, lines);
        releve.lignes.reserve(lines.size());
        for (const int tr : lines) {
            BankLine ligne;
            ligne.ligne = tree.node(tr).line;
            ligne.date = readDate(tree, tr, "DTPOSTED", name, ligne.ligne, true);
            ligne.dateUtilisateur = readDate(tree, tr, "DTUSER", name, ligne.ligne, false);
            const QString amount = tree.text(tr, "TRNAMT");
            // A missing amount stops the reading instead of passing for an operation of zero.
            if (amount.isEmpty())
                throw erreur(name, ligne.ligne,
                             QStringLiteral("une opération n'a pas de montant (<TRNAMT>)."));
            const std::optional<qint64> cents = BankText::readCents(amount);
            if (!cents)
                throw erreur(name, ligne.ligne,
                             QStringLiteral("le montant « %1 » ne se lit pas.").arg(cited(amount)));
            ligne.centimes = *cents;
            ligne.fitid = tree.text(tr, "FITID").trimmed();
            ligne.numero = tree.text(tr, "CHECKNUM").trimmed();
            ligne.type = tree.text(tr, "TRNTYPE").trimmed().toUpper();
            ligne.nom = tree.text(tr, "NAME");
            // The payee's name is only a fallback: a NAME directly in the operation wins.
            if (ligne.nom.isEmpty())
                ligne.nom = tree.text(tree.child(tr, "PAYEE"), "NAME");
            ligne.memo = tree.text(tr, "MEMO");
            releve.lignes.push_back(std::move(ligne));
        }
        std::vector<int> ledgers; // inside BANKTRANLIST when a bank leaves that open
        tree.findAll(st, {QStringLiteral("LEDGERBAL")}, ledgers);
        const int ledger = ledgers.empty() ? -1 : ledgers.front();
        // Without CURDEF, the currency that the lines give (CURRENCY or ORIGCURRENCY).
        for (std::size_t k = 0; releve.devise.isEmpty() && k < lines.size(); ++k) {
            // Within one line CURRENCY is tried before ORIGCURRENCY, and the first symbol found
            // settles the currency of the whole statement.
            for (const char* tag : {"CURRENCY", "ORIGCURRENCY"}) {
                const QString symbol = tree.text(tree.child(lines[k], tag), "CURSYM");
                if (releve.devise.isEmpty() && !symbol.trimmed().isEmpty())
                    releve.devise = symbol.trimmed().toUpper();
            }
        }
        if (ledger >= 0) {
            const QString amount = tree.text(ledger, "BALAMT");
            // Without an amount the balance stays unset, which differs from a balance of zero, and
            // its date is not read either.
            if (!amount.isEmpty()) {
                releve.soldeBanque = BankText::readCents(amount);
                if (!releve.soldeBanque)
                    throw erreur(
                        name, tree.node(ledger).line,
                        QStringLiteral("le solde « %1 » ne se lit pas.").arg(cited(amount)));
                releve.dateSolde =
                    readDate(tree, ledger, "DTASOF", name, tree.node(ledger).line, false);
                // An undated balance is taken to be that of the end of the period, which may
                // itself be invalid when no list gave an end date.
                if (!releve.dateSolde.isValid())
                    releve.dateSolde = releve.fin;
            }
        }
        out.releves.push_back(std::move(releve));
    }
}

} // namespace engine::lecture
