#pragma once

#include <QString>
#include <memory>

namespace engine {

// The entry that makes the desktop start a program when the user logs on.
// One implementation per desktop; each raises EngineError when it cannot do its work.
class Autostart {
public:
    virtual ~Autostart() = default;
    // The folder where the desktop looks for the programs to start at log-on.
    virtual QString startupFolder() const = 0;
    // Makes the entry that starts target, replacing any entry there was.
    virtual void createEntry(const QString& target) = 0;
    // Removes the entry; an entry that is not there is no error.
    virtual void removeEntry() = 0;
    // The entry's file.
    virtual QString entryPath() const = 0;
};

// The freedesktop autostart folder ($XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart) holding the desktop entry Veglinor.desktop.
class XdgAutostart : public Autostart {
public:
    QString startupFolder() const override;
    void createEntry(const QString& target) override;
    void removeEntry() override;
    QString entryPath() const override;
};

// The Exec value that runs program with no argument: the path quoted as a whole,
// then escaped as every string value of a desktop entry is.
QString desktopExecValue(const QString& program);
// A string value of a desktop entry: its backslashes and line breaks escaped.
QString desktopStringValue(const QString& text);

std::unique_ptr<Autostart> defaultAutostart();

// Makes or removes the log-on entry as the settings of perso.ini want it, as the check's
// set-up window does: there when the check is set up and on, gone otherwise (after a
// restore, the settings may be those of a time before the check was set up).
void matchLogOnEntry(Autostart& autostart);

} // namespace engine
