#pragma once

class QApplication;

// What every Keskaro program sets on its application object: the version, French standard
// texts, the desktop font, and the program folder's own paths. A window too narrow for its
// title is widened as it is shown, so that the title bar does not cut the title.
void setUpApplication(QApplication& app);

class QString;
// The width that a title bar needs to write the title whole.
int titleBarWidth(const QString& title);

// The application title: the title of the message boxes. Qt's display name is not used
// for it, since this desktop would append it to every window's caption.
void setApplicationTitle(const QString& title);
QString applicationTitle();
