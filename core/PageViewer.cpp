#include "PageViewer.h"

#include "CoreLog.h"

#include <QProcess>
#include <QStandardPaths>

namespace engine {

namespace {
// The desktop entry that xdg-mime names for web pages, when it is installed; empty otherwise.
QString webPageApplication(const QString& xdgMime) {
    QProcess query;
    query.start(xdgMime,
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit ||
        query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(1000);
        qCWarning(lcCore) << "xdg-mime n'a pas nommé le programme des pages web";
        return {};
    }
    // One desktop id, or several separated by ';' when the desktop lists them.
    const QStringList ids =
        QString::fromLocal8Bit(query.readAllStandardOutput()).split(u';', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        QString entry = id.trimmed();
        if (entry.endsWith(QStringLiteral(".desktop")) &&
            !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry).isEmpty())
            return entry;
    }
    return {};
}
} // namespace

PageViewer findPageViewer() {
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        // Without xdg-mime nothing tells what the opener would do: it is trusted.
        if (xdgMime.isEmpty() || !webPageApplication(xdgMime).isEmpty())
            return {PageViewer::Kind::Desktop, {}};
    }
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("x-www-browser"));
    if (!browser.isEmpty())
        return {PageViewer::Kind::Browser, browser};
    return {};
}

} // namespace engine
