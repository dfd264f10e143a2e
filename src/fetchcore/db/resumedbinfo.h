#pragma once

#include <string>

#include <sqlite3.h>

// Opens and closes the process's one resume database connection ("downloader.db" in the data
// folder) and hands it to DownloadDB. Called from the thread that starts or ends the engine.
class ResumeDBInfo {
public:
    // Puts SQLite into serialized mode (the connection is shared by many threads), then
    // OpenDataBase(path).
    static int InitDataBase(const std::string& path);

    // Stores path when given (an empty stored path is a caller error); closes an open
    // connection first (forgotten only when the close succeeds); opens the file, created when
    // missing, and creates the tables and the trigger when they are missing. 0, or SQLite's
    // error code when the file cannot be opened (then no connection is open).
    static int OpenDataBase(const std::string& path);

    // Closes the connection: 0 (also when none is open), or SQLite's error code, in which case
    // the connection stays open.
    static int DataBaseCleanup();

    static std::string m_DatabaskName;  // path of the database file
};
