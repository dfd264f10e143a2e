#pragma once
// The task history: every task ever added, as records in memory and as one XML file
// (docs/formats/history.md). The store has no lock of its own: CDown serialises every call.

#include <memory>

#include <QDateTime>
#include <QList>
#include <QString>

#include "formats/profiledesc.h"
#include "jobs/jobs_export.h"

class CXMLHistory;
class QIODevice;
class QXmlStreamReader;

// Owns one conversion profile, default-constructed.
class JOBS_EXPORT CXMLProfile {
public:
    Profile_Desc desc;
};

// One task. Field names follow the elements of the history file; the defaults are those of a
// new record. Owned by its CXMLHistory.
class JOBS_EXPORT CXMLInfo {
public:
    explicit CXMLInfo(CXMLHistory* pHistory);
    // A copy of other's fields owned by pHistory.
    CXMLInfo(const CXMLInfo& other, CXMLHistory* pHistory);

    CXMLHistory* history() const { return m_pHistory; }

    QString strMD5Code;     // task key
    QString strTitle;       // video title
    QString strOrgWebSite;  // page address the task was added with
    int nVideoWidth = 0;    // pixels of the downloaded video
    int nVideoHeight = 0;
    QString strVideoExt;             // extension of the downloaded video
    QString strFileName;             // full path of the downloaded file
    QString strBaseName;             // file name without folder and extension
    QString strSaveAsPath;           // output folder
    QString strSaveAsFileName;       // full path of the output file
    QString strSaveAsExt;            // extension of the output file
    qint64 llFileSize = 0;           // bytes
    QString strImageURL;             // thumbnail address
    QString strImagePath;            // thumbnail file
    int nState = -1;                 // row state of the main program; not interpreted here
    int nDownLoadNow = 1;            // task mode: -1 title and thumbnail only, else also the video
    int nIsOrgVideo = 0;             // 1: keep the downloaded format
    int nProgress = 0;               // progress value of the main program
    int nSpeed = 0;                  // last speed, bytes per second
    qint64 llDuration = 0;           // milliseconds
    QDateTime dtDownLoadStartTime;   // when the task was added; selects the date group
    QDateTime dtDownLoadFinishTime;  // last finish, title or thumbnail event
    CXMLProfile profile;             // conversion profile

    // Not stored in the file. The output file this task placed in its output folder (an
    // original-format copy or a conversion), kept when the engine's code 3 points
    // SaveAsFileName at the download: the one existing file a new output of the task may
    // replace.
    QString strOwnOutput;
    // Not stored in the file. Where the engine's media plan came from, in the words its code
    // 20 gives ("site table", "yt-dlp", "page"); empty until a run resolved the page.
    QString strPlanSource;

    // Reads the fields from the children of an "Info" element; the reader stands on its start
    // tag and is left on its end tag (or on the error). Missing elements read as empty text.
    void fromXml(QXmlStreamReader& reader);
    // Appends the "Info" element's children, indented for the given depth, to out.
    void toXml(QString& out, int depth) const;

private:
    CXMLHistory* m_pHistory;
};

class JOBS_EXPORT CXMLHistory {
public:
    // Called with the path when LoadFromFile finds no file. The GUI program sets it to show
    // its message box (title kMissingFileTitle, text kMissingFileText, an OK button); without
    // it the load does the same without a box. Process-wide; set before loading.
    using MissingFileHook = void (*)(const QString& path);
    static void setMissingFileHook(MissingFileHook hook);
    static constexpr const char* kMissingFileTitle = "information";
    static constexpr const char* kMissingFileText = "XML File does not exist!";

    CXMLHistory() = default;
    ~CXMLHistory();
    CXMLHistory(const CXMLHistory&) = delete;
    CXMLHistory& operator=(const CXMLHistory&) = delete;

    int count() const { return m_list.size(); }
    CXMLInfo* item(int index) const { return m_list.at(index); }  // index must be valid
    CXMLInfo* item(const QString& strKey) const;                  // first with that key, or null
    int GetIndex(const QString& strKey) const;                    // first with that key, or -1

    // Appends the record (or, for null, a new record with the defaults); returns it.
    CXMLInfo* Add(CXMLInfo* pInfo);
    // Deletes the record at index; returns index, or -1 for an invalid index.
    int remove(int index);
    void removeAll();

    // A store of its own with a copy of every record, in order (for writing the file while
    // this store goes on changing).
    std::unique_ptr<CXMLHistory> Copy() const;

    // The root's "version" attribute as last loaded; empty before.
    QString version() const { return m_strVersion; }

    // What a load found.
    struct LoadReport {
        enum Outcome {
            Loaded,      // a well-formed file
            Missing,     // no file
            Unreadable,  // a file that could not be opened or read: nothing was loaded
            Damaged,     // a malformed file: every record that could be read was loaded
        };
        Outcome outcome = Loaded;
        int records = 0;  // records loaded
        int lost = 0;     // Damaged: records begun in the file that could not be read
        QString reason;   // Unreadable, Damaged: what the reader met
        QString keptAs;   // Damaged: where a copy of the file was kept (set by CDown)
    };

    // Appends the records found in the file after those already held. Returns false when the
    // file does not exist (after the missing-file hook) or cannot be read. A malformed file
    // (a cut one, a raw control character in a title) loads every record that can be read,
    // those after the fault included, and returns true with the outcome Damaged.
    bool LoadFromFile(const QString& path, LoadReport* report = nullptr);
    // Writes every record, grouped by the date of DownLoadStartTime. The file is replaced
    // atomically; false, with the old file untouched, when it cannot be written (a full disk
    // included); error then receives the system's reason.
    bool SaveToFile(const QString& path, QString* error = nullptr) const;
    // The document SaveToFile writes, as text.
    QString toXmlText() const;

private:
    bool writeXml(QIODevice& device) const;  // false when a write failed
    // Appends every "Info" element of a malformed file that reads on its own; returns the
    // number that did not.
    int Salvage(const QByteArray& bytes);

    QString m_strVersion;
    QList<CXMLInfo*> m_list;  // owned, in the order added
};
