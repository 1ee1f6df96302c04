#pragma once

class QApplication;

// What every Keskaro program sets on its application object: the version, French standard
// texts, the desktop font, and the program folder's own paths.
void setUpApplication(QApplication& app);

class QString;
// The application title: the title of the message boxes. Qt's display name is not used
// for it, since this desktop would append it to every window's caption.
void setApplicationTitle(const QString& title);
QString applicationTitle();
