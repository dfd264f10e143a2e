#pragma once
// Helpers shared by the main program's tests: a private home for the settings and history,
// answering modal dialogs, and saving pictures for a look.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

class QWidget;

namespace testsupport {

// Points HOME and the XDG folders into a fresh temporary folder for as long as it lives.
class PrivateHome {
public:
    PrivateHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Answers the next modal dialog with done(result) once it is shown; what it saw is recorded.
class ModalAnswerer {
public:
    ModalAnswerer() = default;
    ~ModalAnswerer();  // stops waiting
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;
    void answer(int result, std::function<void(QWidget*)> inspect = {});
    int answered() const { return *m_count; }
    QString lastTitle() const { return *m_title; }
    QString lastClass() const { return *m_class; }

private:
    std::unique_ptr<QTimer> m_timer;
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
    std::shared_ptr<QString> m_title = std::make_shared<QString>();
    std::shared_ptr<QString> m_class = std::make_shared<QString>();
};

// Saves the widget's picture as NAME.png into $TOVARO_SHOTS_DIR when that is set.
void Shot(QWidget* widget, const QString& name);

// The file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// Receives the addresses the window opens (connect it in place of the desktop's opener). A
// struct, so a test file's list of test classes never takes it for one.
struct UrlSink : QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace testsupport
