#pragma once
// The main window over the fake engine in a private home, as the window and desktop tests set
// it up and take it down.

#include <QString>

#include <memory>

#include "testsupport.h"

class COlvexYoutubeConverter;

namespace testsupport {

class WindowFixture {
protected:
    // Once per test program: no splash, the app id, no proxy from the environment.
    static void setUpProgram();
    // Before each test: the fake engine reset, a fresh home with a save folder, the window shown.
    void setUpWindow();
    // After each test: the window closed (if open), the engine reset, the home removed.
    void tearDownWindow();

    // A new window, shown.
    COlvexYoutubeConverter* open();
    // The close path without the question, then the destruction.
    void closeWindow();

    std::unique_ptr<PrivateHome> m_home;
    std::unique_ptr<COlvexYoutubeConverter> m_win;
    QString m_saveDir;  // <home>/out
};

}  // namespace testsupport
