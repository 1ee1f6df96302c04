// Replays through the fuzz targets every input kept in regressions/<target>/ (those that
// once crashed or hung a reader), the seeds, and a few hostile inputs written here, so
// that the ordinary and the sanitizer builds check them too.
#include "FuzzTargets.h"
#include "TestsFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

namespace {

using Target = int (*)(const std::uint8_t*, std::size_t);

struct Named {
    const char* name;
    Target target;
    bool statements; // the project's bank files are seeds of this target
};

const Named Targets[] = {
    {"ofx", fuzz::ofx, true},
    {"qif", fuzz::qif, true},
    {"csv", fuzz::csv, true},
    {"encoding", fuzz::encoding, true},
    {"importPlan", fuzz::importPlan, true},
    {"settings", fuzz::settings, false},
    {"settingsMerge", fuzz::settingsMerge, false},
    {"journals", fuzz::journals, false},
    {"texts", fuzz::texts, false},
};

QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QStringLiteral("README.md")))
            files << path;
    }
    files.sort();
    return files;
}

} // namespace

class tst_FuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void keptInputs_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        const QString fuzz = testsFolder() + QStringLiteral("/fuzz");
        for (int t = 0; t < int(std::size(Targets)); ++t) {
            const QString name = QString::fromLatin1(Targets[t].name);
            QStringList files = filesUnder(fuzz + QStringLiteral("/regressions/") + name) +
                                filesUnder(fuzz + QStringLiteral("/seeds/") + name);
            if (Targets[t].statements)
                files += filesUnder(testsFolder() + QStringLiteral("/releves"));
            for (const QString& path : std::as_const(files))
                QTest::addRow("%s %s", Targets[t].name,
                              qPrintable(QDir(fuzz).relativeFilePath(path)))
                    << t << path;
        }
    }
    void keptInputs() {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();
        Targets[target].target(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               std::size_t(bytes.size()));
    }

    // Small inputs of the kinds that broke other readers of these formats: a bare tag,
    // tags never closed, a date that is no date, a value without its tag's end.
    void hostileInputs_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("vide") << QByteArray();
        QTest::newRow("<OFX>") << QByteArray("<OFX>");
        QTest::newRow("balises jamais fermées")
            << QByteArray("OFXHEADER:100\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>"
                          "<STMTTRN><TRNAMT>-1<DTPOSTED>2");
        QTest::newRow("date impossible")
            << QByteArray("<OFX><STMTTRN><DTPOSTED>20220231<TRNAMT>1</STMTTRN></OFX>");
        QTest::newRow("marque d'ordre seule") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("UTF-16 tronqué") << QByteArray("\xFF\xFE<\0O\0F", 7);
        QTest::newRow("QIF sans fin") << QByteArray("!Type:Bank\nD13/07/2022\nT-1");
        QTest::newRow("CSV d'une colonne") << QByteArray("Date\n13/07/2022\n");
        QTest::newRow("fin de section") << QByteArray("[");
        QTest::newRow("journal à un octet") << QByteArray("\x01");
        QTest::newRow("montant démesuré") << QByteArray("99999999999999999999999999,99");
    }
    void hostileInputs() {
        QFETCH(QByteArray, bytes);
        for (const Named& named : Targets)
            named.target(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         std::size_t(bytes.size()));
    }
};

QTEST_GUILESS_MAIN(tst_FuzzRegressions)
#include "tst_FuzzRegressions.moc"
