/*
 * Shows one of four pictures chosen by the mute state and the pointer's presence; mouse tracking
 * lets every move show the hover picture.
 */
#include "skin/labelvolume.h"

#include <QMouseEvent>

#include "skin/skinpicture.h"

CLabelVolume::CLabelVolume(const QString& picture, QWidget* parent)
    : QLabel(parent),
      m_open(SkinPixmap(picture)),
      m_openHover(SkinPixmap(SkinVariant(picture, QStringLiteral("_on")))),
      m_muted(SkinPixmap(SkinVariant(picture, QStringLiteral("_off")))),
      m_mutedHover(SkinPixmap(SkinVariant(picture, QStringLiteral("_off_on"))))
{
    setMouseTracking(true);
    // Fixed to the sound-on picture's device-independent size; the other three pictures have no
    // say in it.
    setFixedSize(m_open.deviceIndependentSize().toSize());
    showPicture(false);
}

void CLabelVolume::SetVolumeOpen(bool open)
{
    m_bOpen = open;
    showPicture(false);
}

void CLabelVolume::showPicture(bool hover)
{
    if (m_bOpen)
        setPixmap(hover ? m_openHover : m_open);
    else
        setPixmap(hover ? m_mutedHover : m_muted);
}

void CLabelVolume::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bOpen = !m_bOpen;
        // The new state is emitted before the picture changes, and the picture then shown is the
        // non-hover one although the pointer is still over it.
        emit SendVolumeOption(m_bOpen);
        showPicture(false);
    }
    QLabel::mousePressEvent(event);
}

void CLabelVolume::mouseMoveEvent(QMouseEvent* event)
{
    showPicture(true);
    QLabel::mouseMoveEvent(event);
}

void CLabelVolume::leaveEvent(QEvent* event)
{
    showPicture(false);
    QLabel::leaveEvent(event);
}
