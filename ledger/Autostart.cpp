/*
 * Creates or removes the desktop entry that starts the program when the session opens, following
 * the XDG autostart layout. matchLogOnEntry reads the startup check settings and calls createEntry
 * or removeEntry, so the entry follows the settings both ways. The path of the program goes
 * through two levels of escaping before it is written. Failures to create the folder or delete the
 * file are thrown as EngineError with a message for the user.
 */
#include "Autostart.h"

#include "AtomicFile.h"
#include "EngineError.h"
#include "Paths.h"
#include "StartupCheck.h"

#include <QDir>

namespace engine {

namespace {
// Creation and removal both reach the file through this name, by way of entryPath. Changing it
// would leave entries already written under the old name in place.
const QString EntryName = QStringLiteral("Veglinor.desktop");

// A path cannot hold every character in a desktop entry: the other control
// characters have no escape in a string value.
bool hasUnwritableCharacter(const QString& text) {
    for (const QChar c : text) {
        // Newline, tab and carriage return pass because desktopStringValue has an escape for them;
        // a character such as 0x1B does not.
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t' && c != u'\r')
            return true;
        if (c.unicode() == 0x7f)
            return true;
    }
    return false;
}
} // namespace

// Quotes the program for the command line first, then escapes the result as a string value. For
// /opt/a$b the loop gives "/opt/a\$b" with its quotes, and the second step doubles the backslash:
// "/opt/a\\$b". A backslash in the path therefore ends up as four.
QString desktopExecValue(const QString& program) {
    // Inside double quotes, '"', '`', '$' and '\' take a backslash; '%' is doubled so
    // it cannot be read as a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return desktopStringValue(quoted);
}

// Works in one pass over the source text, so the backslashes it adds are not escaped again.
QString desktopStringValue(const QString& text) {
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

// With XDG_CONFIG_HOME unset, empty or set to a relative path such as conf, the result is
// .config/autostart in the home directory.
QString XdgAutostart::startupFolder() const {
    // A relative XDG_CONFIG_HOME is not valid and is ignored, as the base directory rules say.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString XdgAutostart::entryPath() const {
    return QDir(startupFolder()).filePath(EntryName);
}

// The path is checked before the folder is made, so a refused path leaves nothing on disk.
void XdgAutostart::createEntry(const QString& target) {
    if (hasUnwritableCharacter(target))
        throw EngineError(
            QStringLiteral("Le chemin « %1 » ne peut pas être lancé au démarrage de la session.")
                .arg(QDir::toNativeSeparators(target)));
    const QString folder = startupFolder();
    // mkpath also succeeds when the folder is already there, so writing the entry again is not an
    // error.
    if (!QDir().mkpath(folder))
        throw EngineError(QStringLiteral("Impossible de créer le dossier de démarrage « %1 ».")
                              .arg(QDir::toNativeSeparators(folder)));
    // Both values go into one arg call, which fills the two places in a single pass. With chained
    // calls, a %2 inside the program path could be taken for the second place. TryExec holds a
    // plain path, so it gets the string escapes but neither quotes nor doubled percent signs.
    const QString text =
        QStringLiteral(
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vérification des comptes\n"
            "Comment=Affiche au démarrage les comptes qui sont en dessous du seuil limite\n"
            "Exec=%1\n"
            "TryExec=%2\n"
            "Terminal=false\n")
            .arg(desktopExecValue(target), desktopStringValue(target));
    writeFileAtomically(entryPath(), text.toUtf8());
}

// An entry that does not exist counts as removed, so the call can be repeated; only a failed
// deletion throws.
void XdgAutostart::removeEntry() {
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        throw EngineError(QStringLiteral("Impossible de supprimer le fichier « %1 » : %2")
                              .arg(QDir::toNativeSeparators(entryPath()), file.errorString()));
}

std::unique_ptr<Autostart> defaultAutostart() {
    return std::make_unique<XdgAutostart>();
}

// An entry is wanted only if the settings are present in the file and the check is switched on;
// the settings are not read when they are absent. In the other cases an entry left from before is
// removed.
void matchLogOnEntry(Autostart& autostart) {
    const QString perso = Paths::persoIni();
    if (StartupCheckSettings::configuredIn(perso) && StartupCheckSettings::readFrom(perso).verif)
        autostart.createEntry(Paths::program(QStringLiteral("Veglinor")));
    else
        autostart.removeEntry();
}

} // namespace engine
