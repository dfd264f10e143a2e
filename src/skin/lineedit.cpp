/*
 * Builds a read-only folder field whose inner tool button calls SavePath; each resize re-places
 * the button at the right end and reserves its width as a right text margin. askFolder is virtual,
 * so the chooser can be replaced.
 */
#include "skin/lineedit.h"

#include <QFileDialog>
#include <QStyle>
#include <QToolButton>

#include "skin/skinpicture.h"

CLineEdit::CLineEdit(const QString& icon, const QString&, int type, const QString& defaultPath,
                     QWidget* parent)
    : QLineEdit(parent), m_nType(type), m_strDefaultPath(defaultPath)
{
    // Other types stay plain editable fields with no button, and placeButton then returns at once.
    if (m_nType != 2) return;
    setReadOnly(true);
    m_pButton = new QToolButton(this);
    m_pButton->setIcon(QIcon(SkinPixmap(icon)));
    m_pButton->setCursor(Qt::PointingHandCursor);
    m_pButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    const int h = sizeHint().height();
    // Icon is 2 pixels smaller than the field's hint height, e.g. 22 for a 24-high field.
    m_pButton->setIconSize(QSize(h - 2, h - 2));
    connect(m_pButton, &QToolButton::clicked, this, &CLineEdit::SavePath);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The field must hold the button's height plus the frame on both sides and 2 pixels, so the
    // button fits inside.
    const int least = m_pButton->sizeHint().height() + 2 * frame + 2;
    const QSize hint = minimumSizeHint();
    setMinimumSize(qMax(hint.width(), least), qMax(hint.height(), least));
}

void CLineEdit::placeButton()
{
    if (m_pButton == nullptr) return;
    const int h = sizeHint().height();
    m_pButton->setIconSize(QSize(h - 2, h - 2));
    const QSize size = m_pButton->sizeHint();
    m_pButton->resize(size);
    m_pButton->move(width() - size.width(), (height() - size.height()) / 2);
    // The text ends where the button begins, never under it.
    setTextMargins(0, 0, size.width(), 0);
}

void CLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

QString CLineEdit::askFolder()
{
    return QFileDialog::getExistingDirectory(this, QString(), text(), QFileDialog::ShowDirsOnly);
}

void CLineEdit::SavePath()
{
    QString path = askFolder();
    if (path.isEmpty()) return;
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    setText(path);
    setCursorPosition(0);
    emit SendPath(path);
}
