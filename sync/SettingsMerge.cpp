#include "SettingsMerge.h"

#include "AmountText.h"
#include "Paths.h"
#include "Windows1252.h"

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

const QByteArray Utf8Bom("\xEF\xBB\xBF");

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

QString idOf(const QString& section, const QString& key) {
    return folded(section) + u'\n' + folded(key);
}

// The number n when name is prefix followed by n written as QString::number writes it.
std::optional<int> numberAfter(const QString& name, const QString& prefix) {
    if (name.size() <= prefix.size() || !same(name.left(prefix.size()), prefix))
        return std::nullopt;
    const QString digits = name.mid(prefix.size());
    if (digits.startsWith(u'0') && digits.size() > 1)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Line reading as core/Profile does it: the two must agree, or a merged file would read
// otherwise than its sources.
QString sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0)
            return t.mid(1, close - 1).trimmed();
    }
    return {};
}

QString keyOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return {};
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return {};
    return t.left(eq).trimmed();
}

QString valueOf(const QString& line) {
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    // An empty value is a key that is there: never a null string.
    if (value.isNull())
        value = QStringLiteral("");
    return value;
}

struct Entry {
    QString section;
    QString key;
    QString value;
};

// The lines of one settings file; reads and changes them as Profile does.
class IniText {
public:
    static IniText decode(const QByteArray& bytes) {
        IniText result;
        QString text = bytes.startsWith(Utf8Bom) ? QString::fromUtf8(bytes.mid(Utf8Bom.size()))
                                                 : Windows1252::decode(bytes);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        if (text.isEmpty())
            return result;
        result.m_lines = text.split(u'\n');
        if (!result.m_lines.isEmpty() && result.m_lines.last().isEmpty())
            result.m_lines.removeLast();
        return result;
    }

    QByteArray encode() const {
        const QString text = m_lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        return Windows1252::canEncode(text) ? Windows1252::encode(text) : Utf8Bom + text.toUtf8();
    }

    bool isEmpty() const { return m_lines.isEmpty(); }

    // The keys that Profile reads, in the order of the file: the first section of a name,
    // the first line of a key within it.
    QList<Entry> entries() const {
        QList<Entry> result;
        QSet<QString> sections;
        QSet<QString> keys;
        QString section;
        bool read = false;
        for (const QString& line : m_lines) {
            const QString name = sectionName(line);
            if (!name.isNull()) {
                read = !sections.contains(folded(name));
                if (read) {
                    sections.insert(folded(name));
                    section = name;
                    keys.clear();
                }
                continue;
            }
            const QString key = keyOf(line);
            if (!read || key.isNull() || keys.contains(folded(key)))
                continue;
            keys.insert(folded(key));
            result.append({section, key, valueOf(line)});
        }
        return result;
    }

    // The section's name as this file spells it; null when it has none.
    QString sectionSpelling(const QString& section) const {
        for (const QString& line : m_lines) {
            const QString name = sectionName(line);
            if (!name.isNull() && same(name, section))
                return name;
        }
        return {};
    }

    Value value(const QString& section, const QString& key) const {
        const qsizetype at = keyLine(section, key);
        if (at < 0)
            return std::nullopt;
        return valueOf(m_lines[at]);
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
        const std::optional<int> count = integer(section, countKey);
        const int limit = std::min<qsizetype>(count.value_or(0), m_lines.size() + 1000);
        for (int n = 1; n <= limit; ++n)
            items << value(section, prefix + QString::number(n)).value_or(QString());
        return items;
    }

    // Gives the key this value, or removes it; a key that is there keeps its spelling.
    void put(const QString& section, const QString& key, const Value& wanted) {
        if (value(section, key) == wanted)
            return;
        if (wanted)
            set(section, key, *wanted);
        else
            remove(section, key);
    }

private:
    qsizetype sectionStart(const QString& section) const {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QString name = sectionName(m_lines[i]);
            if (!name.isNull() && same(name, section))
                return i + 1;
        }
        return -1;
    }
    qsizetype sectionEnd(qsizetype start) const {
        qsizetype i = start;
        while (i < m_lines.size() && sectionName(m_lines[i]).isNull())
            ++i;
        return i;
    }
    qsizetype keyLine(const QString& section, const QString& key) const {
        const qsizetype start = sectionStart(section);
        if (start < 0)
            return -1;
        const qsizetype end = sectionEnd(start);
        for (qsizetype i = start; i < end; ++i) {
            const QString k = keyOf(m_lines[i]);
            if (!k.isNull() && same(k, key))
                return i;
        }
        return -1;
    }

    void set(const QString& section, const QString& key, QString value) {
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        const qsizetype at = keyLine(section, key);
        if (at >= 0) {
            m_lines[at] = keyOf(m_lines[at]) + u'=' + value;
            return;
        }
        const QString line = key + u'=' + value;
        const qsizetype start = sectionStart(section);
        if (start < 0) {
            if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
                m_lines << QString();
            m_lines << u'[' + section + u']' << line;
            return;
        }
        qsizetype insertAt = sectionEnd(start);
        while (insertAt > start && m_lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        m_lines.insert(insertAt, line);
    }

    // Every line of the key in the section that Profile reads, so that no later one
    // comes to light.
    void remove(const QString& section, const QString& key) {
        const qsizetype start = sectionStart(section);
        if (start < 0)
            return;
        for (qsizetype i = sectionEnd(start) - 1; i >= start; --i) {
            const QString k = keyOf(m_lines[i]);
            if (!k.isNull() && same(k, key))
                m_lines.removeAt(i);
        }
    }

    QStringList m_lines;
};

// A list as the merge reads it: renamed, without empty items and repeats.
QStringList cleaned(const QStringList& items, const QMap<QString, QString>& renames = {}) {
    QStringList result;
    for (const QString& item : items) {
        const QString name = renames.value(item, item);
        if (!name.isEmpty() && !result.contains(name))
            result << name;
    }
    return result;
}

// The local order, then the remote additions, less what either side removed from the base.
QStringList mergedList(const QStringList& base, const QStringList& local,
                       const QStringList& remote) {
    QStringList merged;
    for (const QString& item : local)
        if (remote.contains(item) || !base.contains(item))
            merged << item;
    for (const QString& item : remote)
        if (!local.contains(item) && !base.contains(item))
            merged << item;
    return merged;
}

class Merger {
public:
    Merger(SettingsFile file, const SettingsMergeInput& input)
        : m_file(file), m_input(input), m_base(IniText::decode(input.base)),
          m_local(IniText::decode(input.local)), m_remote(IniText::decode(input.remote)),
          m_out(m_local.isEmpty() ? m_remote : m_local) {}

    SettingsMergeResult run() {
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
        result.localChanged = valuesOf(m_out) != valuesOf(m_local);
        result.bytes = result.localChanged ? m_out.encode() : m_input.local;
        result.clashes = m_clashes;
        return result;
    }

private:
    static QHash<QString, QString> valuesOf(const IniText& text) {
        QHash<QString, QString> values;
        for (const Entry& e : text.entries())
            values.insert(idOf(e.section, e.key), e.value);
        return values;
    }

    // The section's spelling of the side that has it, the local first.
    QString spelling(const QString& section) const {
        for (const IniText* side : {&m_out, &m_local, &m_remote, &m_base}) {
            const QString name = side->sectionSpelling(section);
            if (!name.isNull())
                return name;
        }
        return section;
    }

    void handle(const QString& section, const QString& key) {
        m_handled.insert(idOf(section, key));
    }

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
        for (const IniText* side : {&m_local, &m_remote, &m_base}) {
            for (const Entry& e : side->entries()) {
                const QString id = idOf(e.section, e.key);
                if (m_handled.contains(id) || done.contains(id))
                    continue;
                done.insert(id);
                const Value merged =
                    choose(e.section, e.key, m_base.value(e.section, e.key),
                           m_local.value(e.section, e.key), m_remote.value(e.section, e.key));
                m_out.put(spelling(e.section), e.key, merged);
            }
        }
    }

    // Marks the keys of a numbered list in every version, items past the count included.
    void handleList(const QString& section, const QString& countKey, const QString& prefix) {
        for (const IniText* side : {&m_local, &m_remote, &m_base}) {
            for (const Entry& e : side->entries()) {
                if (!same(e.section, section))
                    continue;
                if (same(e.key, countKey) || numberAfter(e.key, prefix).value_or(0) > 0)
                    handle(e.section, e.key);
            }
        }
    }

    void mergeList(const QString& section, const QString& countKey, const QString& prefix,
                   const QMap<QString, QString>& renames) {
        handleList(section, countKey, prefix);
        const QStringList merged =
            mergedList(cleaned(m_base.list(section, countKey, prefix), renames),
                       cleaned(m_local.list(section, countKey, prefix), renames),
                       cleaned(m_remote.list(section, countKey, prefix), renames));
        // A list that reads the same is left as it is written.
        if (merged == cleaned(m_out.list(section, countKey, prefix)))
            return;
        // Items past the new count stay, unread, as Profile::writeList leaves them.
        const QString name = spelling(section);
        for (qsizetype n = 0; n < merged.size(); ++n)
            m_out.put(name, prefix + QString::number(n + 1), merged[n]);
        m_out.put(name, countKey, QString::number(merged.size()));
    }

    // The remembered descriptions from the oldest to the newest: the ring is filled from
    // slot 0, then SuiDesc names the slot written next, the oldest.
    static QStringList ringOf(const IniText& text) {
        QStringList filled;
        for (int n = 0; n < RingSize; ++n) {
            const QString item = text.value(SectionDescPerso, PrefixDescPerso + QString::number(n))
                                     .value_or(QString());
            if (item.isEmpty())
                break;
            filled << item;
        }
        if (filled.size() < RingSize)
            return filled;
        int next = text.integer(SectionDescPerso, NextDescPerso).value_or(0);
        if (next < 0 || next >= RingSize)
            next = 0;
        return filled.mid(next) + filled.first(next);
    }

    void mergeRing() {
        for (int n = 0; n < RingSize; ++n)
            handle(SectionDescPerso, PrefixDescPerso + QString::number(n));
        handle(SectionDescPerso, NextDescPerso);
        QStringList merged = mergedList(cleaned(ringOf(m_base)), cleaned(ringOf(m_local)),
                                        cleaned(ringOf(m_remote)));
        // Runs after the user's list is merged: the ring never holds one of its items.
        const QStringList userList =
            m_out.list(SectionDescription, CountDescription, PrefixDescription);
        merged.removeIf([&](const QString& item) { return userList.contains(item); });
        if (merged.size() > RingSize)
            merged = merged.mid(merged.size() - RingSize);
        if (merged == cleaned(ringOf(m_out)))
            return;
        const QString name = spelling(SectionDescPerso);
        for (int n = 0; n < RingSize; ++n)
            m_out.put(name, PrefixDescPerso + QString::number(n),
                      n < merged.size() ? Value(merged[n]) : std::nullopt);
        m_out.put(name, NextDescPerso,
                  QString::number(merged.size() == RingSize ? 0 : merged.size()));
    }

    // A CSV import profile: its keys in the order of its section.
    struct CsvProfile {
        QString entete;
        QList<std::pair<QString, QString>> keys;
        Value value(const QString& key) const {
            for (const auto& [k, v] : keys)
                if (same(k, key))
                    return v;
            return std::nullopt;
        }
    };

    static QList<CsvProfile> csvProfilesOf(const IniText& text) {
        QList<CsvProfile> profiles;
        const QList<Entry> entries = text.entries();
        const int count = text.integer(SectionImportCsv, CountImportCsv).value_or(0);
        for (int n = 1; n <= std::min<qsizetype>(count, entries.size()); ++n) {
            const QString section = SectionImportCsv + QString::number(n);
            CsvProfile profile;
            for (const Entry& e : entries)
                if (same(e.section, section))
                    profile.keys.append({e.key, e.value});
            profile.entete = profile.value(KeyEntete).value_or(QString());
            profiles << profile;
        }
        return profiles;
    }

    void mergeCsvProfiles() {
        for (const IniText* side : {&m_local, &m_remote, &m_base})
            for (const Entry& e : side->entries())
                if ((same(e.section, SectionImportCsv) && same(e.key, CountImportCsv)) ||
                    numberAfter(e.section, SectionImportCsv).value_or(0) > 0)
                    handle(e.section, e.key);
        const QList<CsvProfile> base = csvProfilesOf(m_base);
        const QList<CsvProfile> local = csvProfilesOf(m_local);
        const QList<CsvProfile> remote = csvProfilesOf(m_remote);
        const auto signatures = [](const QList<CsvProfile>& profiles) {
            QStringList result;
            for (const CsvProfile& p : profiles)
                result << p.entete;
            return result;
        };
        const auto find = [](const QList<CsvProfile>& profiles,
                             const QString& entete) -> const CsvProfile* {
            for (const CsvProfile& p : profiles)
                if (p.entete == entete)
                    return &p;
            return nullptr;
        };
        const QStringList merged =
            mergedList(signatures(base), signatures(local), signatures(remote));
        for (qsizetype n = 0; n < merged.size(); ++n) {
            const QString section = SectionImportCsv + QString::number(n + 1);
            const CsvProfile* b = find(base, merged[n]);
            const CsvProfile* l = find(local, merged[n]);
            const CsvProfile* r = find(remote, merged[n]);
            QStringList keys;
            for (const CsvProfile* p : {l, r, b})
                if (p)
                    for (const auto& [key, value] : p->keys)
                        if (!keys.contains(key, Qt::CaseInsensitive))
                            keys << key;
            const auto valueIn = [](const CsvProfile* p, const QString& key) {
                return p ? p->value(key) : std::nullopt;
            };
            for (const QString& key : keys)
                m_out.put(spelling(section), key,
                          choose(section, key, valueIn(b, key), valueIn(l, key), valueIn(r, key)));
        }
        if (!merged.isEmpty() || m_out.value(SectionImportCsv, CountImportCsv))
            m_out.put(spelling(SectionImportCsv), CountImportCsv, QString::number(merged.size()));
    }

    // Each account's bank balance and its date go together: a balance is never paired with
    // the other side's date.
    void mergeBankBalances() {
        QStringList accounts;
        for (const IniText* side : {&m_local, &m_remote, &m_base})
            for (const Entry& e : side->entries())
                if (same(e.section, SectionSoldeBancaire) || same(e.section, SectionDateBancaire)) {
                    handle(e.section, e.key);
                    if (!accounts.contains(e.key, Qt::CaseInsensitive))
                        accounts << e.key;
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
            if (local == remote || remote == base) {
                merged = local;
            } else if (local == base) {
                merged = remote;
            } else {
                const QDate localDate = parseShortDate(local.second.value_or(QString()));
                const QDate remoteDate = parseShortDate(remote.second.value_or(QString()));
                SettingsSide kept = newerSide();
                if (localDate.isValid() && remoteDate.isValid() && localDate != remoteDate)
                    kept = localDate > remoteDate ? SettingsSide::Local : SettingsSide::Remote;
                if (local.first != remote.first)
                    clash(SectionSoldeBancaire, account, local.first, remote.first, kept);
                if (local.second != remote.second)
                    clash(SectionDateBancaire, account, local.second, remote.second, kept);
                merged = kept == SettingsSide::Remote ? remote : local;
            }
            m_out.put(spelling(SectionSoldeBancaire), account, merged.first);
            m_out.put(spelling(SectionDateBancaire), account, merged.second);
        }
    }

    void mergeLastUse() {
        handle(SectionDerUtilisation, KeyDate);
        const Value local = m_local.value(SectionDerUtilisation, KeyDate);
        const Value remote = m_remote.value(SectionDerUtilisation, KeyDate);
        const QDate localDate = parseShortDate(local.value_or(QString()));
        const QDate remoteDate = parseShortDate(remote.value_or(QString()));
        Value merged;
        if (localDate.isValid() || remoteDate.isValid())
            merged = remoteDate.isValid() && !(localDate >= remoteDate) ? remote : local;
        else
            merged = choose(SectionDerUtilisation, KeyDate,
                            m_base.value(SectionDerUtilisation, KeyDate), local, remote);
        m_out.put(spelling(SectionDerUtilisation), KeyDate, merged);
    }

    void mergeCounters() {
        QStringList sections;
        for (const IniText* side : {&m_local, &m_remote, &m_base})
            for (const Entry& e : side->entries())
                if (same(e.key, KeySeriesNumber) &&
                    !sections.contains(e.section, Qt::CaseInsensitive))
                    sections << e.section;
        for (auto it = m_input.seriesCounters.cbegin(); it != m_input.seriesCounters.cend(); ++it)
            if (!sections.contains(it.key(), Qt::CaseInsensitive))
                sections << it.key();
        for (const QString& section : sections) {
            handle(section, KeySeriesNumber);
            std::optional<int> highest;
            for (const IniText* side : {&m_local, &m_remote})
                if (const std::optional<int> n = side->integer(section, KeySeriesNumber))
                    highest = std::max(highest.value_or(*n), *n);
            for (auto it = m_input.seriesCounters.cbegin(); it != m_input.seriesCounters.cend();
                 ++it)
                if (same(it.key(), section))
                    highest = std::max(highest.value_or(it.value()), it.value());
            const Value merged =
                highest ? Value(QString::number(*highest))
                        : choose(section, KeySeriesNumber, m_base.value(section, KeySeriesNumber),
                                 m_local.value(section, KeySeriesNumber),
                                 m_remote.value(section, KeySeriesNumber));
            // The same number written otherwise ("07") is left as it is.
            if (m_out.integer(section, KeySeriesNumber) != highest || !highest)
                m_out.put(spelling(section), KeySeriesNumber, merged);
        }
    }

    SettingsFile m_file;
    const SettingsMergeInput& m_input;
    IniText m_base;
    IniText m_local;
    IniText m_remote;
    IniText m_out;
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

SettingsMergeResult mergeSettings(SettingsFile file, const SettingsMergeInput& input) {
    return Merger(file, input).run();
}

} // namespace engine
