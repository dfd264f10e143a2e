/*
 * Implements the test helpers: PrivateHome points HOME and the XDG folders into its temporary
 * folder, ModalAnswerer polls for a shown modal dialog and closes it, Shot saves a widget's
 * picture on request, and ReadAll reads a whole file.
 */
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace testsupport {

PrivateHome::PrivateHome()
{
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (m_dir.path() + "/cache").toUtf8());
}

void ModalAnswerer::answer(int result, std::function<void(QWidget*)> inspect)
{
    // Copies the shared pointers so the timer's lambda writes to the same values that answered(),
    // lastTitle() and lastClass() read.
    auto count = m_count;
    auto title = m_title;
    auto cls = m_class;
    m_timer = std::make_unique<QTimer>();
    QTimer* timer = m_timer.get();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Keeps polling until a visible modal QDialog is active.
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before done(result), so one call answers one dialog.
        timer->stop();
        ++*count;
        *title = dialog->windowTitle();
        *cls = dialog->metaObject()->className();
        if (inspect) inspect(dialog);
        dialog->done(result);
    });
    timer->start();
}

ModalAnswerer::~ModalAnswerer() = default;

void Shot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("TOVARO_SHOTS_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    widget->grab().save(dir + "/" + name + ".png");
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace testsupport
