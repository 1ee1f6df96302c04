#pragma once

#include <QObject>

namespace engine {

// What the settings say when they change, for whoever shows them: the list models listen
// here, so that the settings never need to know who shows them.
class SettingsEvents : public QObject {
    Q_OBJECT
public:
    // The program's one instance (used from the thread that writes the settings).
    static SettingsEvents& instance();

signals:
    // Categorie.ini holds a new category list.
    void categoriesSaved();

private:
    SettingsEvents() = default;
};

} // namespace engine
