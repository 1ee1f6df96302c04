#pragma once

class QApplication;

// What every Keskaro program sets on its application object: French standard texts,
// the desktop font, and the program folder's own paths.
void setUpApplication(QApplication& app);
