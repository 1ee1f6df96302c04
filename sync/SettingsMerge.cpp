/*
 * Merges one settings file three ways, from the bytes of its base, local and remote versions to
 * merged bytes and a list of clashes. Each version is decoded into an IniText, which indexes the
 * keys that count. Merger first treats the lists, profiles, balances and counters that need rules
 * of their own, marking their keys as handled, and then merges the remaining keys one by one. The
 * results gather in Changes, which at the end rewrites the starting text line by line, so
 * comments, order and untouched lines survive.
 */
#include "SettingsMerge.h"

#include "AmountText.h"
#include "Paths.h"
#include "ProfileText.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <utility>

namespace engine {

namespace {

// A key's value, or none when the file does not have the key.
using Value = std::optional<QString>;

// The lists and counters, spelt as the ledger writes them.
const QString SectionCategorie = QStringLiteral("Categorie");
const QString CountCategorie = QStringLiteral("NbCat");
const QString PrefixCategorie = QStringLiteral("Cat");
const QString SectionDescription = QStringLiteral("Description");
const QString CountDescription = QStringLiteral("NbDes");
const QString PrefixDescription = QStringLiteral("Des");
const QString SectionDescPerso = QStringLiteral("DescPerso");
const QString PrefixDescPerso = QStringLiteral("Desc");
const QString NextDescPerso = QStringLiteral("SuiDesc");
// The slots are numbered 0 to 9, unlike the numbered lists, which start at 1.
constexpr int RingSize = 10;
const QString SectionImportCsv = QStringLiteral("ImportCsv");
const QString CountImportCsv = QStringLiteral("NbProfils");
const QString KeyEntete = QStringLiteral("Entete");
const QString SectionSoldeBancaire = QStringLiteral("SoldeReleveBancaire");
const QString SectionDateBancaire = QStringLiteral("DateReleveBancaire");
const QString SectionDerUtilisation = QStringLiteral("DateDerUtilisation");
const QString KeyDate = QStringLiteral("Date");
const QString KeySeriesNumber = QStringLiteral("PNumero");

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A section or key as a hash key, without regard to case.
QString folded(const QString& name) {
    return name.toCaseFolded();
}

// The line break keeps the two parts apart: a section or key read from a single line cannot
// contain one, so "ab" with "c" and "a" with "bc" give different ids.
QString idOf(const QString& section, const QString& key) {
    return folded(section) + u'\n' + folded(key);
}

// The number n when name is prefix followed by n written as QString::number writes it.
std::optional<int> numberAfter(const QString& name, const QString& prefix) {
    // With the prefix "Cat", "cat12" gives 12, while "Cat", "Cat012" and "Cat1x" give none. "Cat0"
    // gives 0, which callers that count from 1 must exclude themselves.
    if (name.size() <= prefix.size() || !same(name.left(prefix.size()), prefix))
        return std::nullopt;
    const QString digits = name.mid(prefix.size());
    // The lists look their items up as "Cat1", so "Cat01" is another key and is left to be merged
    // as an ordinary one.
    if (digits.startsWith(u'0') && digits.size() > 1)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Only digits are left here, so toInt() can fail only when the number is too large for an int.
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Lines are read as Profile reads them, or a merged file would read otherwise than its
// sources.
using ProfileText::keyOf;
using ProfileText::sectionName;
using ProfileText::valueOf;

struct Entry {
    QString section;
    QString key;
    QString value;
};

// A settings file as Profile reads it, indexed once: the merge asks for every key.
class IniText {
public:
    static IniText decode(const QByteArray& bytes) { return IniText(ProfileText::decode(bytes)); }

    // Lines before the first section, and those under a repeated section name, stay in m_lines but
    // get no entry. They are written out again without taking part in the merge.
    explicit IniText(QStringList lines) : m_lines(std::move(lines)) {
        // The keys that Profile reads: the first section of a name, the first line of a key
        // within it.
        QSet<QString> keys;
        QString section;
        bool read = false;
        for (const QString& line : std::as_const(m_lines)) {
            const QString name = sectionName(line);
            if (!name.isNull()) {
                // A section name met again turns reading off until the next new one.
                read = !m_sections.contains(folded(name));
                if (read) {
                    m_sections.insert(folded(name), name);
                    section = name;
                    keys.clear();
                }
                continue;
            }
            const QString key = keyOf(line);
            if (!read || key.isNull() || keys.contains(folded(key)))
                continue;
            keys.insert(folded(key));
            // Positions are stored rather than pointers, because m_entries still grows and may
            // move its items.
            m_index.insert(idOf(section, key), m_entries.size());
            m_bySection[folded(section)].append(m_entries.size());
            m_entries.append({section, key, valueOf(line)});
        }
    }

    QByteArray encode() const { return ProfileText::encode(m_lines); }

    // True when there are no lines at all: a file holding only comments is not empty and still
    // serves as the starting text.
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QStringList& lines() const { return m_lines; }
    const QList<Entry>& entries() const { return m_entries; }

    QList<Entry> entriesOf(const QString& section) const {
        QList<Entry> result;
        for (const qsizetype at : m_bySection.value(folded(section)))
            result.append(m_entries[at]);
        return result;
    }

    // The section's name as this file spells it; null when it has none.
    QString sectionSpelling(const QString& section) const {
        return m_sections.value(folded(section));
    }

    // Tells a missing key (none) from a key with an empty value, which the merge treats as two
    // different states.
    Value value(const QString& section, const QString& key) const {
        const auto at = m_index.constFind(idOf(section, key));
        if (at == m_index.cend())
            return std::nullopt;
        return m_entries[*at].value;
    }

    // Profile::readInteger's reading; none when the key is missing or no number.
    std::optional<int> integer(const QString& section, const QString& key) const {
        bool ok = false;
        const int n = value(section, key).value_or(QString()).toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }

    // Profile::readList's reading: a missing item is a null string.
    QStringList list(const QString& section, const QString& countKey, const QString& prefix) const {
        QStringList items;
        const int count = integer(section, countKey).value_or(0);
        // Keeps an absurd count from building a huge list: in a file of 50 lines, a count of
        // 1000000 stops at 1050. A zero or negative count gives an empty list.
        const int limit = std::min<qsizetype>(count, m_lines.size() + 1000);
        for (int n = 1; n <= limit; ++n)
            items << value(section, prefix + QString::number(n)).value_or(QString());
        return items;
    }

    // Keys are unique within m_entries, so equal sizes and a match for each entry mean the same
    // content. Order, comments and the case of names do not count, but the case of values does.
    bool sameValues(const IniText& other) const {
        if (m_entries.size() != other.m_entries.size())
            return false;
        for (const Entry& e : m_entries)
            if (other.value(e.section, e.key) != e.value)
                return false;
        return true;
    }

private:
    QStringList m_lines;
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index;            // idOf → entry
    QHash<QString, QString> m_sections;           // folded → as spelt
    QHash<QString, QList<qsizetype>> m_bySection; // folded → entries
};

// What the merge gives each key: a value, or none to remove it.
class Changes {
public:
    // Putting the same key twice keeps the last value but the place and spelling of the first. A
    // value of none asks for removal.
    void put(const QString& section, const QString& key, const Value& value) {
        Value clean = value;
        // A line break inside a value would start a line of its own.
        if (clean)
            clean->replace(u'\r', u' ').replace(u'\n', u' ');
        const QString id = idOf(section, key);
        if (const auto at = m_at.constFind(id); at != m_at.cend()) {
            m_changes[*at].value = clean;
            return;
        }
        m_at.insert(id, m_changes.size());
        m_changes.append({section, key, clean});
    }

    // The lines of start with the changes made as Profile's writes make them: a key's
    // first line takes the value and keeps its spelling, a removed key loses every line of
    // the section that Profile reads, a new key goes after the last line of its section, a
    // new section at the end. Values already there leave their lines as written.
    QStringList appliedTo(const IniText& start) const {
        QHash<QString, QList<qsizetype>> bySection;
        QSet<qsizetype> live;   // changes that change something
        QList<qsizetype> order; // sections to add, if start lacks them
        for (qsizetype i = 0; i < m_changes.size(); ++i) {
            const Change& c = m_changes[i];
            // Changes that match the starting text are dropped here, so their lines are copied
            // unaltered below.
            if (start.value(c.section, c.key) == c.value)
                continue;
            live.insert(i);
            const QString section = folded(c.section);
            if (!bySection.contains(section))
                order.append(i);
            bySection[section].append(i);
        }
        QStringList out;
        QSet<QString> sections;
        QSet<QString> written; // ids whose first line was met
        QString current;
        bool read = false;
        qsizetype bodyStart = 0;
        // Runs when the next header is met and once more after the last line. By then the lines of
        // the section have been seen, so a key missing from written has no line yet and must be
        // added.
        const auto closeSection = [&] {
            if (!read)
                return;
            QStringList added;
            for (const qsizetype i : bySection.value(current)) {
                const Change& c = m_changes[i];
                if (c.value && !written.contains(idOf(c.section, c.key)))
                    added << c.key + u'=' + *c.value;
            }
            // Steps back over the blank lines that end the section, so a new key follows the last
            // filled line and the gap before the next header stays. With "[A]", "x=1" and "" in
            // out, the key goes in at index 2. bodyStart keeps it from passing the header.
            qsizetype at = out.size();
            while (at > bodyStart && out[at - 1].trimmed().isEmpty())
                --at;
            for (qsizetype n = 0; n < added.size(); ++n)
                out.insert(at + n, added[n]);
        };
        for (const QString& line : start.lines()) {
            const QString name = sectionName(line);
            if (!name.isNull()) {
                closeSection();
                read = !sections.contains(folded(name));
                if (read) {
                    sections.insert(folded(name));
                    current = folded(name);
                }
                out << line;
                bodyStart = out.size();
                continue;
            }
            const QString key = keyOf(line);
            const QString id = key.isNull() ? QString() : idOf(current, key);
            // While a repeated section is being passed, current still names the last section read,
            // so without the test on read its lines would be changed too.
            const auto at = read && !key.isNull() ? m_at.constFind(id) : m_at.cend();
            if (at == m_at.cend() || !live.contains(*at)) {
                out << line;
                continue;
            }
            const Change& c = m_changes[*at];
            const bool first = !written.contains(id);
            // Recorded for removed keys as well, so that each later line of the same key is known
            // as a repeat.
            written.insert(id);
            // Each line of a removed key is dropped, repeats included: one left standing would
            // become the first and bring an old value back. When the key is changed instead, its
            // repeats stay as written, since they are not read.
            if (!c.value)
                continue;
            out << (first ? key + u'=' + *c.value : line);
        }
        closeSection();
        for (const qsizetype i : std::as_const(order)) {
            // Only sections absent from the starting text get this far; the others received their
            // new keys in closeSection.
            const QString section = folded(m_changes[i].section);
            if (sections.contains(section))
                continue;
            QStringList added;
            for (const qsizetype k : bySection.value(section))
                if (m_changes[k].value)
                    added << m_changes[k].key + u'=' + *m_changes[k].value;
            // A section with nothing but removals would leave a bare header.
            if (added.isEmpty())
                continue;
            if (!out.isEmpty() && !out.last().trimmed().isEmpty())
                out << QString();
            out << u'[' + m_changes[i].section + u']' << added;
        }
        return out;
    }

private:
    struct Change {
        QString section;
        QString key;
        Value value;
    };
    QList<Change> m_changes;
    QHash<QString, qsizetype> m_at; // idOf → change
};

// A list as the merge reads it: renamed, without empty items and repeats.
QStringList cleaned(const QStringList& items, const QMap<QString, QString>& renames = {}) {
    // Renames are applied to the base and to both sides alike. With "Auto" renamed to "Voiture", a
    // side that still says "Auto" then agrees with one that says "Voiture", instead of showing one
    // removal and one addition. Two names that become the same are kept once, at the first one's
    // place. Each name is looked up once, so chains of renames are not followed.
    QStringList result;
    QSet<QString> seen;
    for (const QString& item : items) {
        const QString name = renames.value(item, item);
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            result << name;
        }
    }
    return result;
}

// The local order, then the remote additions, less what either side removed from the base.
QStringList mergedList(const QStringList& base, const QStringList& local,
                       const QStringList& remote) {
    // With base A B C, local A C D and remote A B E, the result is A D E. C is dropped because the
    // remote removed it, D and E are additions, and B is not brought back because the local side
    // removed it. When both sides have an item, the local position counts.
    const QSet<QString> inBase(base.cbegin(), base.cend());
    const QSet<QString> inLocal(local.cbegin(), local.cend());
    const QSet<QString> inRemote(remote.cbegin(), remote.cend());
    QStringList merged;
    for (const QString& item : local)
        if (inRemote.contains(item) || !inBase.contains(item))
            merged << item;
    for (const QString& item : remote)
        if (!inLocal.contains(item) && !inBase.contains(item))
            merged << item;
    return merged;
}

class Merger {
public:
    // The starting text falls back to the remote file when there is no local one, so its comments
    // and layout are kept too.
    Merger(SettingsFile file, const SettingsMergeInput& input)
        : m_file(file), m_input(input), m_base(IniText::decode(input.base)),
          m_local(IniText::decode(input.local)), m_remote(IniText::decode(input.remote)),
          m_start(m_local.isEmpty() ? m_remote : m_local) {}

    SettingsMergeResult run() {
        // These merges must come before mergeKeys(), which passes over the keys they mark as
        // handled. Run later, it would also have merged list items by their number.
        switch (m_file) {
        case SettingsFile::Categories:
            mergeList(SectionCategorie, CountCategorie, PrefixCategorie, m_input.categoryRenames);
            break;
        case SettingsFile::Perso:
            mergeList(SectionDescription, CountDescription, PrefixDescription, {});
            mergeRing();
            mergeCsvProfiles();
            mergeBankBalances();
            mergeLastUse();
            break;
        case SettingsFile::Accounts:
            mergeCounters();
            break;
        }
        mergeKeys();

        SettingsMergeResult result;
        const IniText merged(m_changes.appliedTo(m_start));
        // Compared with the local file and not with m_start: without a local file the two differ,
        // and the remote content then counts as a change to be written. When nothing changed, the
        // caller gets the local bytes back exactly.
        result.localChanged = !merged.sameValues(m_local);
        result.bytes = result.localChanged ? merged.encode() : m_input.local;
        result.clashes = m_clashes;
        return result;
    }

private:
    // The section's spelling of the side that has it, the local first.
    QString spelling(const QString& section) const {
        // One spelling per section matters because new lines and clashes use it. A section that no
        // version has keeps the name it was asked for by.
        for (const IniText* side : {&m_start, &m_local, &m_remote, &m_base}) {
            QString name = side->sectionSpelling(section);
            if (!name.isNull())
                return name;
        }
        return section;
    }

    void handle(const QString& section, const QString& key) {
        m_handled.insert(idOf(section, key));
    }

    // A value that is absent on one side is reported as a null string.
    void clash(const QString& section, const QString& key, const Value& local, const Value& remote,
               SettingsSide kept) {
        m_clashes.append({m_file, spelling(section), key, local.value_or(QString()),
                          remote.value_or(QString()), kept});
    }

    SettingsSide newerSide() const {
        return m_input.remoteNewer ? SettingsSide::Remote : SettingsSide::Local;
    }

    // One key's three-way choice; a true clash goes to the newer side and is reported.
    Value choose(const QString& section, const QString& key, const Value& base, const Value& local,
                 const Value& remote) {
        // Absence counts as a value here. With base 1, local 1 and remote 2 the result is 2; with
        // base 1, local 1 and no remote key the key is removed; with base 1, local 2 and no remote
        // key the two sides clash.
        if (local == remote || remote == base)
            return local;
        if (local == base)
            return remote;
        const SettingsSide kept = newerSide();
        clash(section, key, local, remote, kept);
        return kept == SettingsSide::Remote ? remote : local;
    }

    void mergeKeys() {
        QSet<QString> done;
        // A key found only in the base was removed on both sides, so choose() gives none and
        // nothing changes. The key's spelling comes from the first version that has it, the local
        // one before the others.
        for (const IniText* side : {&m_local, &m_remote, &m_base}) {
            for (const Entry& e : side->entries()) {
                const QString id = idOf(e.section, e.key);
                if (m_handled.contains(id) || done.contains(id))
                    continue;
                done.insert(id);
                const Value merged =
                    choose(e.section, e.key, m_base.value(e.section, e.key),
                           m_local.value(e.section, e.key), m_remote.value(e.section, e.key));
                m_changes.put(spelling(e.section), e.key, merged);
            }
        }
    }

    // Marks the keys of a numbered list in every version, items past the count included.
    void handleList(const QString& section, const QString& countKey, const QString& prefix) {
        // Left unmarked, these keys would also be merged by number, though Cat5 in one file need
        // not be the same item as Cat5 in the other. Number 0 is not part of a list and stays an
        // ordinary key.
        for (const IniText* side : {&m_local, &m_remote, &m_base})
            for (const Entry& e : side->entriesOf(section))
                if (same(e.key, countKey) || numberAfter(e.key, prefix).value_or(0) > 0)
                    handle(e.section, e.key);
    }

    void mergeList(const QString& section, const QString& countKey, const QString& prefix,
                   const QMap<QString, QString>& renames) {
        handleList(section, countKey, prefix);
        // The three versions are compared after renaming, but the check below reads the starting
        // list without the renames, so a rename on its own is enough to have the list written
        // again.
        const QStringList merged =
            mergedList(cleaned(m_base.list(section, countKey, prefix), renames),
                       cleaned(m_local.list(section, countKey, prefix), renames),
                       cleaned(m_remote.list(section, countKey, prefix), renames));
        // A list that reads the same is left as it is written.
        if (merged == cleaned(m_start.list(section, countKey, prefix)))
            return;
        // Items past the new count stay, unread, as Profile::writeList leaves them.
        const QString name = spelling(section);
        // If the list shrinks from 5 items to 3, items 1 to 3 and the count are written and items
        // 4 and 5 keep their lines.
        for (qsizetype n = 0; n < merged.size(); ++n)
            m_changes.put(name, prefix + QString::number(n + 1), merged[n]);
        m_changes.put(name, countKey, QString::number(merged.size()));
    }

    // The remembered descriptions from the oldest to the newest: the ring is filled from
    // slot 0, then SuiDesc names the slot written next, the oldest.
    static QStringList ringOf(const IniText& text) {
        QStringList filled;
        for (int n = 0; n < RingSize; ++n) {
            // Reading stops at the first empty slot, so anything stored after a gap is ignored.
            const QString item = text.value(SectionDescPerso, PrefixDescPerso + QString::number(n))
                                     .value_or(QString());
            if (item.isEmpty())
                break;
            filled << item;
        }
        if (filled.size() < RingSize)
            return filled;
        // In a full ring with SuiDesc = 3, slots 3 to 9 come first and slots 0 to 2, the newest,
        // last. A missing or out-of-range value counts as 0, which leaves the slots in their own
        // order.
        int next = text.integer(SectionDescPerso, NextDescPerso).value_or(0);
        if (next < 0 || next >= RingSize)
            next = 0;
        return filled.mid(next) + filled.first(next);
    }

    void mergeRing() {
        // All ten slots and the pointer are marked, even those a version lacks, so that no slot is
        // merged on its own.
        for (int n = 0; n < RingSize; ++n)
            handle(SectionDescPerso, PrefixDescPerso + QString::number(n));
        handle(SectionDescPerso, NextDescPerso);
        QStringList merged = mergedList(cleaned(ringOf(m_base)), cleaned(ringOf(m_local)),
                                        cleaned(ringOf(m_remote)));
        // The oldest go: ten local items and two remote additions make twelve, and the first two
        // are dropped. Remote additions stand at the end, so they count as the newest.
        if (merged.size() > RingSize)
            merged = merged.mid(merged.size() - RingSize);
        if (merged == cleaned(ringOf(m_start)))
            return;
        const QString name = spelling(SectionDescPerso);
        // Slots beyond the merged items are given none, so that old text does not come back behind
        // the new end.
        for (int n = 0; n < RingSize; ++n)
            m_changes.put(name, PrefixDescPerso + QString::number(n),
                          n < merged.size() ? Value(merged[n]) : std::nullopt);
        // The slots were rewritten from the oldest, so seven items give SuiDesc = 7, the first
        // free slot, and ten give 0, where the oldest now lies.
        m_changes.put(name, NextDescPerso,
                      QString::number(merged.size() == RingSize ? 0 : merged.size()));
    }

    // A CSV import profile: its keys in the order of its section. Profiles are known by
    // their header line; two with the same one (a file edited by hand) by their rank among
    // those.
    struct CsvProfile {
        QString identity;
        QList<Entry> keys;
        Value value(const QString& key) const {
            for (const Entry& e : keys)
                if (same(e.key, key))
                    return e.value;
            return std::nullopt;
        }
    };

    static QList<CsvProfile> csvProfilesOf(const IniText& text) {
        QList<CsvProfile> profiles;
        QHash<QString, int> seen;
        const int count = text.integer(SectionImportCsv, CountImportCsv).value_or(0);
        // The count in the file is capped by its number of keys, so a wrong large count cannot run
        // on. A numbered section that is missing still yields a profile, with an empty header and
        // no keys, so the ranks keep step with the numbers.
        for (int n = 1; n <= std::min<qsizetype>(count, text.entries().size()); ++n) {
            CsvProfile profile{{}, text.entriesOf(SectionImportCsv + QString::number(n))};
            const QString entete = profile.value(KeyEntete).value_or(QString());
            // The rank counts only profiles with the same header: the first gets rank 0, a second
            // one 1. This keeps the identities distinct within a file.
            profile.identity = entete + u'\n' + QString::number(seen[entete]++);
            profiles << profile;
        }
        return profiles;
    }

    void mergeCsvProfiles() {
        // The count and the keys of each ImportCsv section numbered from 1 are marked, past the
        // count too, because the same number may stand for different profiles in the three
        // versions.
        for (const IniText* side : {&m_local, &m_remote, &m_base})
            for (const Entry& e : side->entries())
                if ((same(e.section, SectionImportCsv) && same(e.key, CountImportCsv)) ||
                    numberAfter(e.section, SectionImportCsv).value_or(0) > 0)
                    handle(e.section, e.key);
        // The map points into the list it is given, so that list must outlive it. This is why the
        // three lists below are held in variables.
        const auto byIdentity = [](const QList<CsvProfile>& profiles) {
            QStringList order;
            QHash<QString, const CsvProfile*> found;
            for (const CsvProfile& p : profiles) {
                order << p.identity;
                found.insert(p.identity, &p);
            }
            return std::pair(order, found);
        };
        const QList<CsvProfile> baseProfiles = csvProfilesOf(m_base);
        const QList<CsvProfile> localProfiles = csvProfilesOf(m_local);
        const QList<CsvProfile> remoteProfiles = csvProfilesOf(m_remote);
        const auto [baseOrder, base] = byIdentity(baseProfiles);
        const auto [localOrder, local] = byIdentity(localProfiles);
        const auto [remoteOrder, remote] = byIdentity(remoteProfiles);
        // Profiles are merged as list items, by identity, and numbered again by position: if the
        // local side deleted the first of three and the remote kept them as they were, the former
        // second is written to ImportCsv1.
        const QStringList merged = mergedList(baseOrder, localOrder, remoteOrder);
        // Made from a temporary list, so only the strings may be kept: the pointers in the second
        // part no longer point to anything after this line.
        const QStringList startOrder = byIdentity(csvProfilesOf(m_start)).first;
        for (qsizetype n = 0; n < merged.size(); ++n) {
            const QString section = spelling(SectionImportCsv + QString::number(n + 1));
            const CsvProfile* b = base.value(merged[n]);
            const CsvProfile* l = local.value(merged[n]);
            const CsvProfile* r = remote.value(merged[n]);
            QStringList keys;
            QSet<QString> seen;
            // The keys of the three versions are joined, local ones first, whichever side has the
            // profile. A side without it has a null pointer here and a value of none in valueIn.
            for (const CsvProfile* p : {l, r, b})
                for (const Entry& e : p ? p->keys : QList<Entry>())
                    if (!seen.contains(folded(e.key))) {
                        seen.insert(folded(e.key));
                        keys << e.key;
                    }
            const auto valueIn = [](const CsvProfile* p, const QString& key) {
                return p ? p->value(key) : std::nullopt;
            };
            // Within a profile, each key follows the ordinary three-way choice, so changes to
            // different keys of the same profile are both kept.
            for (const QString& key : keys)
                m_changes.put(
                    section, key,
                    choose(section, key, valueIn(b, key), valueIn(l, key), valueIn(r, key)));
        }
        // The count is written only when the list of profiles differs from the one in the starting
        // text.
        if (merged != startOrder)
            m_changes.put(spelling(SectionImportCsv), CountImportCsv,
                          QString::number(merged.size()));
    }

    // Each account's bank balance and its date go together: a balance is never paired with
    // the other side's date.
    void mergeBankBalances() {
        // An account is taken up even when it has only a balance or only a date; the other half is
        // then none and travels with it.
        QStringList accounts;
        QSet<QString> seen;
        for (const IniText* side : {&m_local, &m_remote, &m_base})
            for (const QString& section : {SectionSoldeBancaire, SectionDateBancaire})
                for (const Entry& e : side->entriesOf(section)) {
                    handle(e.section, e.key);
                    if (!seen.contains(folded(e.key))) {
                        seen.insert(folded(e.key));
                        accounts << e.key;
                    }
                }
        for (const QString& account : accounts) {
            const auto pairOf = [&](const IniText& text) {
                return std::pair(text.value(SectionSoldeBancaire, account),
                                 text.value(SectionDateBancaire, account));
            };
            const auto base = pairOf(m_base);
            const auto local = pairOf(m_local);
            const auto remote = pairOf(m_remote);
            std::pair<Value, Value> merged;
            // The same choice as for a single key, made on the pair. If the local side changed
            // only the balance and the remote only the date, taking each key apart would mix them;
            // here it is a conflict to be decided as one.
            if (local == remote || remote == base) {
                merged = local;
            } else if (local == base) {
                merged = remote;
            } else {
                const QDate localDate = parseShortDate(local.second.value_or(QString()));
                const QDate remoteDate = parseShortDate(remote.second.value_or(QString()));
                SettingsSide kept = newerSide();
                // Two readable, different dates decide by themselves: a local balance of 3 May
                // gives way to a remote one of 10 May, even if the local settings are newer.
                // Otherwise the newer side is kept.
                if (localDate.isValid() && remoteDate.isValid() && localDate != remoteDate)
                    kept = localDate > remoteDate ? SettingsSide::Local : SettingsSide::Remote;
                // Each half that differs is reported on its own, with the same side kept for both.
                if (local.first != remote.first)
                    clash(SectionSoldeBancaire, account, local.first, remote.first, kept);
                if (local.second != remote.second)
                    clash(SectionDateBancaire, account, local.second, remote.second, kept);
                merged = kept == SettingsSide::Remote ? remote : local;
            }
            m_changes.put(spelling(SectionSoldeBancaire), account, merged.first);
            m_changes.put(spelling(SectionDateBancaire), account, merged.second);
        }
    }

    void mergeLastUse() {
        handle(SectionDerUtilisation, KeyDate);
        const Value local = m_local.value(SectionDerUtilisation, KeyDate);
        const Value remote = m_remote.value(SectionDerUtilisation, KeyDate);
        const QDate localDate = parseShortDate(local.value_or(QString()));
        const QDate remoteDate = parseShortDate(remote.value_or(QString()));
        Value merged;
        // The later date wins without a clash, equal dates keep the local text, and a readable
        // date wins over an unreadable or missing one. The base matters only when neither side has
        // a readable date.
        if (localDate.isValid() || remoteDate.isValid())
            merged = remoteDate.isValid() && !(localDate >= remoteDate) ? remote : local;
        else
            merged = choose(SectionDerUtilisation, KeyDate,
                            m_base.value(SectionDerUtilisation, KeyDate), local, remote);
        m_changes.put(spelling(SectionDerUtilisation), KeyDate, merged);
    }

    void mergeCounters() {
        QStringList sections;
        QSet<QString> seen;
        // Sections are gathered without regard to case, from the files and from the plan's
        // counters, so a series the files do not mention yet gets its counter too.
        const auto add = [&](const QString& section) {
            if (!seen.contains(folded(section))) {
                seen.insert(folded(section));
                sections << section;
            }
        };
        for (const IniText* side : {&m_local, &m_remote, &m_base})
            for (const Entry& e : side->entries())
                if (same(e.key, KeySeriesNumber))
                    add(e.section);
        for (auto it = m_input.seriesCounters.cbegin(); it != m_input.seriesCounters.cend(); ++it)
            add(it.key());
        for (const QString& section : sections) {
            handle(section, KeySeriesNumber);
            // The highest number wins, without a clash, so the counter does not fall below one
            // already reached on either side. Local 12, remote 15 and 14 from the plan give 15.
            // The base is not consulted.
            std::optional<int> highest;
            for (const IniText* side : {&m_local, &m_remote})
                if (const std::optional<int> n = side->integer(section, KeySeriesNumber))
                    highest = std::max(highest.value_or(*n), *n);
            // The map is searched entry by entry because its keys may differ in case from the
            // section found in a file.
            for (auto it = m_input.seriesCounters.cbegin(); it != m_input.seriesCounters.cend();
                 ++it)
                if (same(it.key(), section))
                    highest = std::max(highest.value_or(it.value()), it.value());
            // Without a single readable number, the raw texts go through the ordinary three-way
            // choice, which may report a clash.
            const Value merged =
                highest ? Value(QString::number(*highest))
                        : choose(section, KeySeriesNumber, m_base.value(section, KeySeriesNumber),
                                 m_local.value(section, KeySeriesNumber),
                                 m_remote.value(section, KeySeriesNumber));
            // The same number written otherwise ("07") is left as it is.
            if (m_start.integer(section, KeySeriesNumber) != highest || !highest)
                m_changes.put(spelling(section), KeySeriesNumber, merged);
        }
    }

    SettingsFile m_file;
    // Held by reference, so the input must outlive the Merger.
    const SettingsMergeInput& m_input;
    IniText m_base;
    IniText m_local;
    IniText m_remote;
    IniText m_start; // the local file, or the remote one when there is no local file
    Changes m_changes;
    // The ids, as idOf makes them, that mergeKeys() leaves alone.
    QSet<QString> m_handled;
    QList<SettingsClash> m_clashes;
};

} // namespace

QString settingsFilePath(SettingsFile file) {
    switch (file) {
    case SettingsFile::Perso:
        return DataLayout::PersoIni;
    case SettingsFile::Categories:
        return DataLayout::CategorieIni;
    case SettingsFile::Accounts:
        return DataLayout::CompteIni;
    }
    return {};
}

// Works on the bytes alone and touches no file. The Merger lives only for this call, so its
// reference to input stays valid.
SettingsMergeResult mergeSettings(SettingsFile file, const SettingsMergeInput& input) {
    return Merger(file, input).run();
}

} // namespace engine
