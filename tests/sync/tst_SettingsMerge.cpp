/*
 * Checks mergeSettings by building small settings files for the base, local and remote sides,
 * merging them, and mostly reading the merged bytes back through Profile, so that what counts is
 * what a program would read. Qt Test runs each _data function first, then the slot of the same
 * name once per row it added. The rows carry plain texts or lists; the slot turns them into file
 * bytes, fills a SettingsMergeInput and compares values, list order and reported clashes. The last
 * three slots have no rows and look at the bytes and at localChanged instead. Only the temporary
 * folder and its file counter are shared between runs.
 */
#include "Profile.h"
#include "SettingsMerge.h"
#include "Windows1252.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace engine;

namespace {

using Counters = QMap<QString, int>;
using Renames = QMap<QString, QString>;

// The UTF-8 byte order mark. Its presence at the start of the merged bytes is how encodings()
// tells which of the two encodings was written.
const QByteArray Bom("\xEF\xBB\xBF");

// A settings file as the programs write it: CR LF lines, Windows-1252.
QByteArray ini(const QString& text) {
    // The text must come with bare LF: a CR LF already in it would become CR CR LF.
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    // The texts given to this helper keep to characters that Windows-1252 has; a row that needs
    // another one goes through utf8Ini.
    return Windows1252::encode(crlf);
}

// The same CR LF lines, but in UTF-8 behind the mark, for a side whose file holds characters
// outside Windows-1252.
QByteArray utf8Ini(const QString& text) {
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    return Bom + crlf.toUtf8();
}

// Items are numbered from 1 and the count comes last. "Categorie", "NbCat", "Cat" with Loyer and
// Auto gives [Categorie], Cat1=Loyer, Cat2=Auto, NbCat=2. An empty list still gets its section and
// a count of 0.
QString listText(const QString& section, const QString& count, const QString& prefix,
                 const QStringList& items) {
    QString text = u'[' + section + QStringLiteral("]\n");
    for (qsizetype n = 0; n < items.size(); ++n)
        text += prefix + QString::number(n + 1) + u'=' + items[n] + u'\n';
    return text + count + u'=' + QString::number(items.size()) + u'\n';
}

// Unlike the lists, the slots are numbered from 0 and no count is written; SuiDesc is the slot to
// be written next. EDF and Loyer with next 2 give Desc0=EDF, Desc1=Loyer, SuiDesc=2; the slots
// after them are simply absent.
QString ringText(const QStringList& filled, int next) {
    QString text = QStringLiteral("[DescPerso]\n");
    for (qsizetype n = 0; n < filled.size(); ++n)
        text += QStringLiteral("Desc%1=%2\n").arg(n).arg(filled[n]);
    return text + QStringLiteral("SuiDesc=%1\n").arg(next);
}

// Both ends are included: "x" from 0 to 9 gives the ten items x0 to x9. A start beyond the end
// gives an empty list.
QStringList numbered(const QString& stem, int from, int to) {
    QStringList items;
    for (int n = from; n <= to; ++n)
        items << stem + QString::number(n);
    return items;
}

// Flattens a clash to one string, such as "CalculCateg/Calcul:distant", so that a row can state
// its clashes as a plain string list and a failure prints legibly.
QString clashText(const SettingsClash& c) {
    return c.section + u'/' + c.key + u':' +
           (c.kept == SettingsSide::Remote ? QStringLiteral("distant") : QStringLiteral("local"));
}

} // namespace

// One object serves the whole run, so its members live on from row to row; the slots therefore
// keep nothing in them but the folder and the number of files made.
class tst_SettingsMerge : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Raised before each use, so the first file is fusion1.ini and no two merges of a run are read
    // back from the same path.
    int m_files = 0;

    // The merged bytes as the programs read them.
    Profile reread(const QByteArray& bytes) {
        const QString path = m_folder.filePath(QStringLiteral("fusion%1.ini").arg(++m_files));
        QFile file(path);
        // A short write is as fatal as a failed open: a truncated file would otherwise look like a
        // wrong merge.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return Profile(path);
    }

private slots:
    void keys_data();
    void keys();
    void lists_data();
    void lists();
    void rememberedDescriptions_data();
    void rememberedDescriptions();
    void encodings_data();
    void encodings();
    void linesNoProgramReadsStay();
    void unchangedLocalFileKeepsItsBytes();
    void missingLocalFileTakesTheRemoteOne();
};

// expected: "Section/Key=value" read back by Profile, or "Section/Key" for a key that must be
// absent. clashes: "Section/Key:local|distant", the side kept.
void tst_SettingsMerge::keys_data() {
    // Each row streams its values in the order and with the types declared here, and keys()
    // fetches them by these names, so a column must be changed in all three places.
    QTest::addColumn<SettingsFile>("file");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    // Which side wins a clash. Several rows set it against the side they expect, to prove that it
    // has no say when only one side changed.
    QTest::addColumn<bool>("remoteNewer");
    QTest::addColumn<Counters>("counters");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("clashes");

    // An empty value still writes "Calcul=", a key that is present and empty, which is not the
    // same case as none below.
    const auto calcul = [](const QString& value) {
        return QStringLiteral("[CalculCateg]\nCalcul=") + value + u'\n';
    };
    // The section without its key, for a side that never had the key or has removed it.
    const QString none = QStringLiteral("[CalculCateg]\n");
    const auto perso = SettingsFile::Perso;
    // Only the local side left the base, so its value stays even though the remote file is the
    // newer one.
    QTest::newRow("changé en local")
        << perso << calcul("A") << calcul("A + B") << calcul("A") << true << Counters()
        << QStringList{"CalculCateg/Calcul=A + B"} << QStringList();
    QTest::newRow("changé à distance")
        << perso << calcul("A") << calcul("A") << calcul("B") << false << Counters()
        << QStringList{"CalculCateg/Calcul=B"} << QStringList();
    // Both sides reached the same value: the change is taken and no clash is reported.
    QTest::newRow("changé pareil des deux côtés")
        << perso << calcul("A") << calcul("C") << calcul("C") << false << Counters()
        << QStringList{"CalculCateg/Calcul=C"} << QStringList();
    // Both sides left A for different values. The newer file decides, and the clash records the
    // side that was kept.
    QTest::newRow("conflit, le distant plus récent")
        << perso << calcul("A") << calcul("B") << calcul("C") << true << Counters()
        << QStringList{"CalculCateg/Calcul=C"} << QStringList{"CalculCateg/Calcul:distant"};
    QTest::newRow("conflit, le local plus récent")
        << perso << calcul("A") << calcul("B") << calcul("C") << false << Counters()
        << QStringList{"CalculCateg/Calcul=B"} << QStringList{"CalculCateg/Calcul:local"};
    // A key missing from the base but added on both sides with different values is a clash like
    // any other.
    QTest::newRow("ajouté des deux côtés autrement")
        << perso << none << calcul("B") << calcul("C") << true << Counters()
        << QStringList{"CalculCateg/Calcul=C"} << QStringList{"CalculCateg/Calcul:distant"};
    // A removal counts as a change: the remote side still has the base's A, so the key must not
    // come back from there, newer or not.
    QTest::newRow("supprimé en local")
        << perso << calcul("A") << none << calcul("A") << true << Counters()
        << QStringList{"CalculCateg/Calcul"} << QStringList();
    QTest::newRow("supprimé à distance")
        << perso << calcul("A") << calcul("A") << none << false << Counters()
        << QStringList{"CalculCateg/Calcul"} << QStringList();
    // Removal against change is a clash too. The remote side is newer and removed the key, so the
    // local B goes.
    QTest::newRow("supprimé d'un côté, changé de l'autre")
        << perso << calcul("A") << calcul("B") << none << true << Counters()
        << QStringList{"CalculCateg/Calcul"} << QStringList{"CalculCateg/Calcul:distant"};
    // The second line of the key is not read; removing the first must not bring it to light.
    QTest::newRow("supprimé, avec une seconde ligne de la clé")
        << perso << calcul("A") << QStringLiteral("[CalculCateg]\nCalcul=A\ncalcul=Z\n") << none
        << false << Counters() << QStringList{"CalculCateg/Calcul"} << QStringList();
    // The expected "Calcul=" asks for a key that exists with an empty value, where "Calcul" alone
    // would ask for its absence.
    QTest::newRow("vidé n'est pas supprimé")
        << perso << calcul("A") << calcul("A") << calcul("") << false << Counters()
        << QStringList{"CalculCateg/Calcul="} << QStringList();
    // Spelled in three ways, it is one key. CALCUL=A therefore equals the base and gives way to
    // the remote B, while autre, known to the local side alone, stays.
    QTest::newRow("sections et clés sans égard à la casse")
        << perso << calcul("A") << QStringLiteral("[CALCULCATEG]\nCALCUL=A\nautre=1\n")
        << QStringLiteral("[calculcateg]\ncalcul=B\n") << false << Counters()
        << QStringList{"CalculCateg/Calcul=B", "CalculCateg/Autre=1"} << QStringList();

    // Verif and Date are the same on all sides; only the two values given can differ.
    const auto seuil = [](const QString& seuil, const QString& ecran) {
        return QStringLiteral("[VerifAuto]\nSeuil=%1\nVerif=1\nDate=2\nEcran=%2\n")
            .arg(seuil, ecran);
    };
    // The merge goes key by key, not section by section: the local Seuil (0 to 500) and the remote
    // Ecran (1 to 0) both survive without a clash.
    QTest::newRow("seuil et écran changés chacun d'un côté")
        << perso << seuil("0", "1") << seuil("500", "1") << seuil("0", "0") << true << Counters()
        << QStringList{"VerifAuto/Seuil=500", "VerifAuto/Ecran=0"} << QStringList();

    const auto used = [](const QString& date) {
        return QStringLiteral("[DateDerUtilisation]\nDate=") + date + u'\n';
    };
    // Both sides changed the date, yet no clash is expected: the later day wins. The remote file
    // is marked newer, so that flag cannot be what picks 15/12 over 14/12.
    QTest::newRow("dernière utilisation la plus tardive, locale")
        << perso << used("01/12/2026") << used("15/12/2026") << used("14/12/2026") << true
        << Counters() << QStringList{"DateDerUtilisation/Date=15/12/2026"} << QStringList();
    // The dates must be compared as dates. As text, "14/12/2026" sorts after "02/01/2027" and the
    // wrong side would win.
    QTest::newRow("dernière utilisation la plus tardive, distante")
        << perso << used("01/12/2026") << used("14/12/2026") << used("02/01/2027") << false
        << Counters() << QStringList{"DateDerUtilisation/Date=02/01/2027"} << QStringList();

    // A balance and the date of its statement lie in two sections under the same account name.
    // Livret is identical on all sides and must come through untouched.
    const auto bank = [](const QString& solde, const QString& date) {
        return QStringLiteral("[SoldeReleveBancaire]\nCourant=%1\nLivret=10.00\n"
                              "[DateReleveBancaire]\nCourant=%2\nLivret=01/11/2026\n")
            .arg(solde, date);
    };
    // Balance and date move as a pair, led by the statement's date: 10/12 beats 30/11 although the
    // remote file is newer. A mix of 250.00 with 30/11 would be a balance nobody ever read, so
    // both keys are reported with the same side.
    QTest::newRow("solde bancaire: le relevé le plus récent, quel que soit le côté")
        << perso << bank("100.00", "01/11/2026") << bank("250.00", "10/12/2026")
        << bank("180.00", "30/11/2026") << true << Counters()
        << QStringList{"SoldeReleveBancaire/Courant=250.00",
                       "DateReleveBancaire/Courant=10/12/2026", "SoldeReleveBancaire/Livret=10.00"}
        << QStringList{"SoldeReleveBancaire/Courant:local", "DateReleveBancaire/Courant:local"};
    // With equal dates the statement cannot decide, so the newer file does: 260.00. The dates
    // agree, hence a single clash, on the balance.
    QTest::newRow("solde bancaire du même jour: le côté le plus récent")
        << perso << bank("100.00", "01/11/2026") << bank("250.00", "10/12/2026")
        << bank("260.00", "10/12/2026") << true << Counters()
        << QStringList{"SoldeReleveBancaire/Courant=260.00",
                       "DateReleveBancaire/Courant=10/12/2026"}
        << QStringList{"SoldeReleveBancaire/Courant:distant"};
    // The local side emptied the balance and the remote side left everything as in the base: an
    // ordinary one-sided change, so the empty balance stays and nothing clashes.
    QTest::newRow("solde bancaire oublié d'un côté")
        << perso << bank("100.00", "01/11/2026") << bank("", "01/11/2026")
        << bank("100.00", "01/11/2026") << true << Counters()
        << QStringList{"SoldeReleveBancaire/Courant=", "DateReleveBancaire/Courant=01/11/2026"}
        << QStringList();

    // Each profile has a section of its own, numbered from 1. Montant is its number plus one, so
    // it shows later which position a profile came from.
    const auto csv = [](const QStringList& signatures) {
        QString text = QStringLiteral("[ImportCsv]\nNbProfils=%1\n").arg(signatures.size());
        for (qsizetype n = 0; n < signatures.size(); ++n)
            text += QStringLiteral("[ImportCsv%1]\nEntete=%2\nDate=0\nMontant=%3\n")
                        .arg(n + 1)
                        .arg(signatures[n])
                        .arg(n + 2);
        return text;
    };
    // Both sides wrote an ImportCsv2, but with different headers: these are two profiles, not a
    // clash. The remote one moves to ImportCsv3 and brings its Montant=3 along, a value written
    // for position 2, and NbProfils rises to 3.
    QTest::newRow("profils CSV ajoutés des deux côtés")
        << perso << csv({"A;B"}) << csv({"A;B", "Date;Montant"}) << csv({"A;B", "X;Y;Z"}) << true
        << Counters()
        << QStringList{"ImportCsv/NbProfils=3", "ImportCsv1/Entete=A;B",
                       "ImportCsv2/Entete=Date;Montant", "ImportCsv3/Entete=X;Y;Z",
                       "ImportCsv3/Montant=3"}
        << QStringList();

    const auto montant = [](int column) {
        return QStringLiteral("[ImportCsv]\nNbProfils=1\n[ImportCsv1]\nEntete=A;B\nMontant=%1\n")
            .arg(column);
    };
    // The same header on both sides means the same profile, so here Montant (2 to 5, 2 to 6) is a
    // real clash, settled by the newer file.
    QTest::newRow("profil CSV changé des deux côtés")
        << perso << montant(2) << montant(5) << montant(6) << true << Counters()
        << QStringList{"ImportCsv/NbProfils=1", "ImportCsv1/Montant=6"}
        << QStringList{"ImportCsv1/Montant:distant"};

    const auto counters = [](int compte, int categories) {
        return QStringLiteral("[VirAutomatique]\nPNumero=%1\n[VirAutomatiqueCat]\nPNumero=%2\n")
            .arg(compte)
            .arg(categories);
    };
    const auto accounts = SettingsFile::Accounts;
    // Each counter is settled by itself and without a clash: 7 from the local side, 4 from the
    // remote one.
    QTest::newRow("compteurs: le plus grand")
        << accounts << counters(5, 3) << counters(7, 3) << counters(6, 4) << false << Counters()
        << QStringList{"VirAutomatique/PNumero=7", "VirAutomatiqueCat/PNumero=4"} << QStringList();
    // The counters passed in take part as well: 9 is above both files' 7 and 6, and VirAutoNouveau
    // gets its section although neither file has it. VirAutomatiqueCat is not passed in and keeps
    // its 3.
    QTest::newRow("compteurs: celui que donne la fusion des opérations")
        << accounts << counters(5, 3) << counters(7, 3) << counters(6, 3) << false
        << Counters{{"VirAutomatique", 9}, {"VirAutoNouveau", 2}}
        << QStringList{"VirAutomatique/PNumero=9", "VirAutomatiqueCat/PNumero=3",
                       "VirAutoNouveau/PNumero=2"}
        << QStringList();
    // Base and local are empty texts, so the remote counters are taken as they stand.
    QTest::newRow("compteur d'un seul côté")
        << accounts << QString() << QString() << counters(2, 1) << false << Counters()
        << QStringList{"VirAutomatique/PNumero=2", "VirAutomatiqueCat/PNumero=1"} << QStringList();
}

// Merges one row's three texts and checks the result key by key through Profile, then the clashes
// as one list.
void tst_SettingsMerge::keys() {
    QFETCH(SettingsFile, file);
    QFETCH(QString, base);
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(bool, remoteNewer);
    QFETCH(Counters, counters);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, clashes);

    SettingsMergeInput input;
    input.base = ini(base);
    input.local = ini(local);
    input.remote = ini(remote);
    input.remoteNewer = remoteNewer;
    input.seriesCounters = counters;
    const SettingsMergeResult result = mergeSettings(file, input);

    const Profile merged = reread(result.bytes);
    // Cut at the first slash and the first equals sign: in "CalculCateg/Calcul=A + B" they are at
    // 11 and 18, so the key is the 6 characters from 12 and the value starts at 19. Slashes in a
    // date do no harm, as they come later.
    for (const QString& check : expected) {
        const qsizetype slash = check.indexOf(u'/');
        const qsizetype eq = check.indexOf(u'=');
        const QString section = check.left(slash);
        const QString key = check.mid(slash + 1, eq < 0 ? -1 : eq - slash - 1);
        if (eq < 0) {
            QVERIFY2(!merged.hasKey(section, key), qPrintable(check));
        } else {
            // Asked before the value is read, so that a missing key cannot pass for an empty one.
            QVERIFY2(merged.hasKey(section, key), qPrintable(check));
            QCOMPARE(merged.readString(section, key), check.mid(eq + 1));
        }
    }
    QStringList found;
    for (const SettingsClash& c : result.clashes) {
        QCOMPARE(c.file, file);
        found << clashText(c);
    }
    // Compared in order: a row with two clashes must list them as the merge reports them, the
    // balance before its date.
    QCOMPARE(found, clashes);
}

void tst_SettingsMerge::lists_data() {
    QTest::addColumn<SettingsFile>("file");
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("remote");
    // From the old name to the new one, whichever side did the renaming.
    QTest::addColumn<Renames>("renames");
    QTest::addColumn<QStringList>("expected");

    const auto cats = SettingsFile::Categories;
    const Renames noRename;
    // The order is part of the result: the local list first, with its additions, then what only
    // the remote side added.
    QTest::newRow("catégories ajoutées des deux côtés")
        << cats << QStringList{"Loyer", "Salaire"} << QStringList{"Loyer", "Salaire", "Auto"}
        << QStringList{"Loyer", "Salaire", "Santé", "Impôts"} << noRename
        << QStringList{"Loyer", "Salaire", "Auto", "Santé", "Impôts"};
    // Added on both sides, Auto appears once. The remote order differs, but the local one is kept.
    QTest::newRow("la même ajoutée des deux côtés")
        << cats << QStringList{"Loyer"} << QStringList{"Loyer", "Auto"}
        << QStringList{"Auto", "Loyer"} << noRename << QStringList{"Loyer", "Auto"};
    // Salaire is still in the remote list, but as it was in the base this is no addition, and the
    // local removal holds.
    QTest::newRow("une supprimée en local, une ajoutée à distance")
        << cats << QStringList{"Loyer", "Salaire", "Auto"} << QStringList{"Loyer", "Auto"}
        << QStringList{"Loyer", "Salaire", "Auto", "Santé"} << noRename
        << QStringList{"Loyer", "Auto", "Santé"};
    // The remote side dropped Salaire and also swapped the other two; the removal is taken, the
    // new order is not.
    QTest::newRow("une supprimée à distance, une ajoutée en local")
        << cats << QStringList{"Loyer", "Salaire", "Auto"}
        << QStringList{"Loyer", "Salaire", "Auto", "Santé"} << QStringList{"Auto", "Loyer"}
        << noRename << QStringList{"Loyer", "Auto", "Santé"};
    // Voiture takes the place of Auto, before the local addition. Without the rename it would
    // count as one removal and one addition, and come after Santé.
    QTest::newRow("renommée à distance")
        << cats << QStringList{"Loyer", "Auto"} << QStringList{"Loyer", "Auto", "Santé"}
        << QStringList{"Loyer", "Voiture"} << Renames{{"Auto", "Voiture"}}
        << QStringList{"Loyer", "Voiture", "Santé"};
    // The remote side does not know of the rename and still lists Auto, which must not come back
    // beside Voiture.
    QTest::newRow("renommée en local")
        << cats << QStringList{"Loyer", "Auto"} << QStringList{"Loyer", "Voiture"}
        << QStringList{"Loyer", "Auto", "Santé"} << Renames{{"Auto", "Voiture"}}
        << QStringList{"Loyer", "Voiture", "Santé"};

    const auto perso = SettingsFile::Perso;
    QTest::newRow("descriptions ajoutées des deux côtés, une supprimée")
        << perso << QStringList{"Courses", "EDF"} << QStringList{"Courses", "EDF", "Loyer"}
        << QStringList{"EDF", "Pharmacie"} << noRename << QStringList{"EDF", "Loyer", "Pharmacie"};
    // The same word can be a category and a description; only the category list follows the
    // rename.
    QTest::newRow("descriptions: le renommage des catégories ne les touche pas")
        << perso << QStringList{"Auto"} << QStringList{"Auto"} << QStringList{"Auto", "Train"}
        << Renames{{"Auto", "Voiture"}} << QStringList{"Auto", "Train"};
}

void tst_SettingsMerge::lists() {
    QFETCH(SettingsFile, file);
    QFETCH(QStringList, base);
    QFETCH(QStringList, local);
    QFETCH(QStringList, remote);
    QFETCH(Renames, renames);
    QFETCH(QStringList, expected);

    // The rows use two files only, so whatever is not Categories is read as the description list
    // of Perso.
    const bool categories = file == SettingsFile::Categories;
    const QString section =
        categories ? QStringLiteral("Categorie") : QStringLiteral("Description");
    const QString count = categories ? QStringLiteral("NbCat") : QStringLiteral("NbDes");
    const QString prefix = categories ? QStringLiteral("Cat") : QStringLiteral("Des");
    SettingsMergeInput input;
    input.base = ini(listText(section, count, prefix, base));
    input.local = ini(listText(section, count, prefix, local));
    input.remote = ini(listText(section, count, prefix, remote));
    input.categoryRenames = renames;
    const SettingsMergeResult result = mergeSettings(file, input);

    QCOMPARE(reread(result.bytes).readList(section, count, prefix), expected);
    // Lists are combined item by item, so differing lists never count as clashes in these rows.
    QVERIFY(result.clashes.isEmpty());
}

void tst_SettingsMerge::rememberedDescriptions_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QStringList>("expected"); // Desc0.. up to the first empty one
    QTest::addColumn<int>("next");

    // Both sides filled slot 2 with a different text. Neither is lost: the local one keeps slot 2,
    // the remote one gets slot 3, and the next slot is 4.
    QTest::newRow("retenues des deux côtés")
        << ringText({"EDF", "Loyer"}, 2) << ringText({"EDF", "Loyer", "Cinéma"}, 3)
        << ringText({"EDF", "Loyer", "Boulangerie"}, 3)
        << QStringList{"EDF", "Loyer", "Cinéma", "Boulangerie"} << 4;
    // The base is full; the local side overwrote the oldest (x0) once, the remote side twice
    // (x0 and x1). The ten newest stay, from the oldest, and the next slot is the oldest.
    const QStringList full = numbered("x", 0, 9);
    QStringList local = full;
    local[0] = "L1";
    QStringList remote = full;
    remote[0] = "R1";
    remote[1] = "R2";
    // The three new texts follow x0 to x9, thirteen in all, and the last ten are kept. So x2 goes
    // as well, though neither side had overwritten it. The result is laid out afresh from slot 0,
    // which then holds the oldest text, x3.
    QTest::newRow("anneau plein") << ringText(full, 0) << ringText(local, 1) << ringText(remote, 2)
                                  << numbered("x", 3, 9) + QStringList{"L1", "R1", "R2"} << 0;
}

void tst_SettingsMerge::rememberedDescriptions() {
    QFETCH(QString, base);
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QStringList, expected);
    QFETCH(int, next);

    SettingsMergeInput input;
    input.base = ini(base);
    input.local = ini(local);
    input.remote = ini(remote);
    const Profile merged = reread(mergeSettings(SettingsFile::Perso, input).bytes);

    QStringList filled;
    // Stops at the first empty slot, so a hole in the merged ring shows up as a list that is too
    // short.
    for (int n = 0; n < 10; ++n) {
        const QString item = merged.readString("DescPerso", QStringLiteral("Desc%1").arg(n));
        if (item.isEmpty())
            break;
        filled << item;
    }
    QCOMPARE(filled, expected);
    // The default of -1 is no slot, so a missing SuiDesc cannot be taken for slot 0.
    QCOMPARE(merged.readInteger("DescPerso", "SuiDesc", -1), next);
}

void tst_SettingsMerge::encodings_data() {
    QTest::addColumn<QByteArray>("local");
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("utf8");

    // Each side is read in its own encoding. The plane sign does not exist in Windows-1252, so the
    // merged file has to be UTF-8.
    QTest::newRow("UTF-8 en local, Windows-1252 à distance")
        << utf8Ini(listText("Categorie", "NbCat", "Cat", {"Loyer", "Vacances ✈"}))
        << ini(listText("Categorie", "NbCat", "Cat", {"Loyer", "Santé"}))
        << QStringList{"Loyer", "Vacances ✈", "Santé"} << true;
    // The local file was Windows-1252, yet the result is UTF-8: the merged content decides, not
    // the encoding found locally.
    QTest::newRow("Windows-1252 en local, UTF-8 à distance")
        << ini(listText("Categorie", "NbCat", "Cat", {"Loyer", "Santé"}))
        << utf8Ini(listText("Categorie", "NbCat", "Cat", {"Loyer", "Vacances ✈"}))
        << QStringList{"Loyer", "Santé", "Vacances ✈"} << true;
    // All the characters fit in Windows-1252, so the mark disappears although the local file had
    // it.
    QTest::newRow("UTF-8 sans besoin: réécrit en Windows-1252")
        << utf8Ini(listText("Categorie", "NbCat", "Cat", {"Loyer", "Épargne"}))
        << ini(listText("Categorie", "NbCat", "Cat", {"Loyer", "Santé"}))
        << QStringList{"Loyer", "Épargne", "Santé"} << false;
}

void tst_SettingsMerge::encodings() {
    QFETCH(QByteArray, local);
    QFETCH(QByteArray, remote);
    QFETCH(QStringList, expected);
    QFETCH(bool, utf8);

    SettingsMergeInput input;
    input.base = ini(listText("Categorie", "NbCat", "Cat", {"Loyer"}));
    input.local = local;
    input.remote = remote;
    const SettingsMergeResult result = mergeSettings(SettingsFile::Categories, input);

    QCOMPARE(result.bytes.startsWith(Bom), utf8);
    QCOMPARE(reread(result.bytes).readList("Categorie", "NbCat", "Cat"), expected);
}

// Merges into a local file full of lines that Profile does not read, and checks that remote
// changes go in around them.
void tst_SettingsMerge::linesNoProgramReadsStay() {
    SettingsMergeInput input;
    input.base = ini("[AfficherLesEuros]\nAfficher=1\n");
    // The section appears twice under different cases. Only the first is read, so the remote
    // change from 1 to 0 belongs there, and the Afficher=7 of the second must stay as it is.
    input.local = ini("; réglages de Marie\n[AfficherLesEuros]\nAfficher=1\nligne sans égal\n"
                      "Ancienne=x\n[Perso]\nChose=1\n[afficherleseuros]\nAfficher=7\n");
    input.remote = ini("[AfficherLesEuros]\nAfficher=0\nNouvelle=1\n\n[Inconnue]\nClé=valeur é\n");
    const SettingsMergeResult result = mergeSettings(SettingsFile::Perso, input);

    QVERIFY(result.localChanged);
    // Looked for in the raw text, since Profile cannot show lines it does not read.
    const QString text = Windows1252::decode(result.bytes);
    for (const char* line : {"; réglages de Marie", "ligne sans égal", "Ancienne=x", "Chose=1",
                             "[afficherleseuros]", "Afficher=7"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), line);
    const Profile merged = reread(result.bytes);
    QCOMPARE(merged.readString("AfficherLesEuros", "Afficher"), QStringLiteral("0"));
    QCOMPARE(merged.readString("inconnue", "clé"), QStringLiteral("valeur é"));
    QCOMPARE(merged.readString("Perso", "Chose"), QStringLiteral("1"));
    // Into the section that Profile reads, not the later one of the same name.
    QCOMPARE(merged.readString("AfficherLesEuros", "Nouvelle"), QStringLiteral("1"));
}

void tst_SettingsMerge::unchangedLocalFileKeepsItsBytes() {
    SettingsMergeInput input;
    // Lines ending in LF alone, a value written with spaces: the bytes are kept as they are.
    input.base = "[Categorie]\nNbCat=1\nCat1=Loyer\n[CalculCateg]\nCalcul=A\n";
    // The remote side differs from the base only in line ends and the case of a section name,
    // which is no change. All the real differences are local, so there is nothing to rewrite.
    input.local = "[Categorie]\nNbCat=2\nCat1=Loyer\nCat2=Auto\n[CalculCateg]\nCalcul =  B \n";
    input.remote = ini("[CATEGORIE]\nNbCat=1\nCat1=Loyer\n[CalculCateg]\nCalcul=A\n");
    const SettingsMergeResult result = mergeSettings(SettingsFile::Categories, input);

    QVERIFY(!result.localChanged);
    // Byte for byte, including the spaces around the value and the bare LF that a rewrite would
    // normalise.
    QCOMPARE(result.bytes, input.local);
    QVERIFY(result.clashes.isEmpty());
}

void tst_SettingsMerge::missingLocalFileTakesTheRemoteOne() {
    // Base and local stay empty, as for a computer that does not have the file yet.
    SettingsMergeInput input;
    input.remote = ini("; mis par Jean\n[Categorie]\nNbCat=2\nCat1=Loyer\nCat2=Auto\n");
    const SettingsMergeResult result = mergeSettings(SettingsFile::Categories, input);

    QVERIFY(result.localChanged);
    // Taken over whole, with its comment line, rather than rebuilt from the keys.
    QCOMPARE(result.bytes, input.remote);
    QCOMPARE(reread(result.bytes).readList("Categorie", "NbCat", "Cat"),
             (QStringList{"Loyer", "Auto"}));

    // Nothing on either side: no file to write.
    const SettingsMergeResult none = mergeSettings(SettingsFile::Categories, {});
    QVERIFY(!none.localChanged);
    QVERIFY(none.bytes.isEmpty());
}

// Runs without a GUI application. The .moc include has to follow because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(tst_SettingsMerge)
#include "tst_SettingsMerge.moc"
