#pragma once

#include <QString>

namespace engine {

// What can show a local web page (the help) on this desktop, found before anything is
// started: without a browser the desktop's opener shows the page's source in an editor, or
// nothing at all, and says nothing to the program that asked.
struct PageViewer {
    enum class Kind {
        Desktop, // the desktop's opener (xdg-open), which names a program for web pages
        Browser, // no opener, or one that knows no program for web pages: the browser itself
        None,    // nothing can show the page
    };
    Kind kind = Kind::None;
    QString program; // the browser to start, for Kind::Browser
};

// Looks on the search path for xdg-open and asks xdg-mime which program shows web pages (it
// must have its desktop entry); otherwise takes x-www-browser, the browser that Debian's
// alternatives name.
PageViewer findPageViewer();

} // namespace engine
