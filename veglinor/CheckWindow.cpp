#include "CheckWindow.h"

#include "Conventions.h"
#include "Dialogs.h"
#include "KeskaroVersion.h"
#include "Picture.h"
#include "StartupCheck.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

namespace veglinor {

namespace {
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* whiteLabel(QWidget* parent, const char* name, const QString& text, const QFont& font, int x,
                   int y) {
    auto* label = named(new QLabel(text, parent), name);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->move(x, y);
    label->adjustSize();
    return label;
}
} // namespace

CheckWindow::CheckWindow(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Verification des soldes des dif. comptes"));
    // A single fixed border with the close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(KeskaroPictureWidth, KeskaroPictureHeight);

    Image1 = named(new QLabel(this), "Image1");
    Image1->setPixmap(keskaroPicture());
    Image1->setGeometry(rect());

    Label1 = whiteLabel(this, "Label1", QStringLiteral("Keskaro"), pictureTitleFont(19), 119, 16);
    Label2 = whiteLabel(this, "Label2", QStringLiteral(KESKARO_VERSION_SHORT), pictureTitleFont(16),
                        172, 40);
    Label4 = whiteLabel(this, "Label4", KeskaroEmailLine, pictureSmallFont(), 161, 194);
    Label3 = whiteLabel(this, "Label3", KeskaroAuthorLine, pictureSmallFont(), 142, 212);

    // The message may need two lines with this desktop's fonts: it wraps, centred.
    Label5 = whiteLabel(this, "Label5", QStringLiteral("Verification des comptes en cours...."),
                        pictureTitleFont(19), 0, 0);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setWordWrap(true);
    Label5->setGeometry(10, 72, width() - 20, 56);

    // The day the check took the balances at, under the message or above the list.
    LabelDate = whiteLabel(this, "LabelDate", QString(), pictureSmallFont(), 0, 0);
    LabelDate->setAlignment(Qt::AlignCenter);
    LabelDate->hide();

    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setGeometry((width() - 233) / 2, (height() - 105) / 2, 233, 105);
    Memo1->hide();

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &CheckWindow::Timer1Timer);
    Timer2 = named(new QTimer(this), "Timer2");
    Timer2->setInterval(3000);
    connect(Timer2, &QTimer::timeout, this, &CheckWindow::Timer2Timer);

    // At log-on the window may be shown before the window manager runs: the manager then
    // takes the window in without giving it the keyboard, and Escape or Enter would go
    // nowhere. For its first seconds the window asks again for the keys whenever it has
    // lost them, until it has held them a full second.
    m_activation = new QTimer(this);
    m_activation->setInterval(ActivationRetryMs);
    connect(m_activation, &QTimer::timeout, this, [this] {
        m_activeTicks = isActiveWindow() ? m_activeTicks + 1 : 0;
        if (m_activeTicks >= ActivationHeldTicks || ++m_activationTries > ActivationRetries) {
            m_activation->stop();
            return;
        }
        if (m_activeTicks == 0) {
            raise();
            activateWindow();
        }
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

CheckWindow::~CheckWindow() = default;

bool CheckWindow::FormCreate(const engine::StartupCheckResult& result) {
    using Outcome = engine::StartupCheckResult::Outcome;
    LabelDate->setText(QStringLiteral("Soldes vérifiés au ") +
                       result.date.toString(QStringLiteral("dd/MM/yyyy")));
    const bool dated = result.date.isValid();
    switch (result.outcome) {
    case Outcome::List:
        Label5->hide();
        Memo1->setPlainText(result.lines(engine::conventions().decimalSeparator).join(u'\n'));
        Memo1->show();
        LabelDate->setGeometry(10, Memo1->y() - 22, width() - 20, 20);
        LabelDate->setVisible(dated);
        Timer1->start();
        return true;
    case Outcome::Picture:
        LabelDate->setGeometry(10, Label5->geometry().bottom() + 2, width() - 20, 20);
        LabelDate->setVisible(dated);
        // No border at all: the title hints would bring one back.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        Timer1->start();
        Timer2->start();
        return true;
    case Outcome::Error:
        // The message is shown over the picture when a window is wanted; either way the
        // program ends once it is read, so it never stays running unseen.
        if (result.ecran) {
            Label5->hide();
            show();
            raise();
        }
        m_dialogs.error(result.ecran ? this : nullptr, result.error);
        return false;
    case Outcome::Nothing:
        break;
    }
    return false;
}

void CheckWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!(event->modifiers() & ~Qt::KeypadModifier)) {
            close();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CheckWindow::Timer1Timer() {
    show();
    raise();
    activateWindow();
    Timer1->stop();
    m_activationTries = 0;
    m_activeTicks = 0;
    m_activation->start();
}

void CheckWindow::Timer2Timer() {
    Timer2->stop();
    close();
    QCoreApplication::quit();
}

} // namespace veglinor
