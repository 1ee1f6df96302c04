#pragma once

#include <QWidget>

class QLabel;

// The window shown while Keskaro starts. Esc asks the program to end.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
    // Whether the user pressed Esc: the program ends instead of showing its main window.
    bool endRequested() const { return m_endRequested; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Controls, by their names.
    QLabel* Image1 = nullptr;

    bool m_endRequested = false;
};
