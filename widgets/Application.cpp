#include "Application.h"
#include "KeskaroVersion.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>
#include <algorithm>

namespace {
// Widens a window as it is shown, when it is too narrow for the desktop to write its title
// whole beside the title bar's icon and buttons.
class TitleRoom : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            makeRoom(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void makeRoom(QWidget& window) {
        if (!window.isWindow() || window.windowTitle().isEmpty() ||
            (window.windowType() != Qt::Window && window.windowType() != Qt::Dialog))
            return;
        const int needed = titleBarWidth(window.windowTitle());
        const int screen = window.screen() ? window.screen()->availableGeometry().width() : needed;
        const int width = std::min(needed, screen);
        if (window.width() >= width)
            return;
        if (window.minimumWidth() == window.maximumWidth()) {
            window.setFixedWidth(width);
        } else {
            window.setMaximumWidth(std::max(window.maximumWidth(), width));
            window.setMinimumWidth(width);
        }
        window.resize(width, window.height());
    }
};
} // namespace

int titleBarWidth(const QString& title) {
    // The title bar writes in bold, in about the desktop's size; its icon and three buttons
    // take some 110 pixels of a 96 dpi screen.
    QFont font = QApplication::font();
    font.setBold(true);
    const qreal scale = QApplication::primaryScreen()
                            ? QApplication::primaryScreen()->logicalDotsPerInchX() / 96.0
                            : 1.0;
    return QFontMetrics(font).horizontalAdvance(title) + int(110 * scale);
}

void setUpApplication(QApplication& app) {
    app.installEventFilter(new TitleRoom(&app));
    QApplication::setApplicationVersion(QStringLiteral(KESKARO_VERSION));
    // Standard buttons read Oui/Non/Annuler whatever the desktop's language.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

namespace {
QString& title() {
    static QString value;
    return value;
}
} // namespace

void setApplicationTitle(const QString& value) {
    title() = value;
}

QString applicationTitle() {
    return title();
}
