/*
 * Builds the filter line edit, with a search picture label and a clear tool button as children
 * placed over the edit's margins. Every text change is sent on as sentSearch. The clear button
 * starts hidden; setBtnVisiable shows it for any non-empty text, and clearText hides it again.
 * resizeEvent moves both children after each size change.
 */
#include "editsearch.h"

#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "skin/skinpicture.h"

namespace {
constexpr int kIconSize = 12;
}

CEditSearch::CEditSearch(const QString& searchIcon, const QString& clearIcon,
                         const QString& placeholder, QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setProperty("OLVEX_KEY", "line_def");

    m_pIcon = new QLabel(this);
    m_pIcon->setPixmap(
        SkinPixmap(searchIcon)
            .scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_pIcon->setFixedSize(kIconSize, kIconSize);

    m_pClear = new QToolButton(this);
    m_pClear->setProperty("OLVEX_KEY", "button_clear");
    m_pClear->setIcon(QIcon(SkinPixmap(clearIcon)));
    m_pClear->setIconSize(QSize(kIconSize, kIconSize));
    m_pClear->setFixedSize(kIconSize + 2, kIconSize + 2);
    m_pClear->setCursor(Qt::ArrowCursor);
    m_pClear->setFocusPolicy(Qt::NoFocus);
    m_pClear->setToolTip(tr("Clear"));
    m_pClear->hide();
    // The 16-pixel margins on both sides keep typed text from running under the picture on the
    // left and the button on the right.
    setTextMargins(kIconSize + 4, 0, kIconSize + 4, 0);

    connect(m_pClear, &QToolButton::clicked, this, &CEditSearch::clearText);
    connect(this, &QLineEdit::textChanged, this, &CEditSearch::searchTextChange);
}

void CEditSearch::searchTextChange()
{
    emit sentSearch(text());
}

void CEditSearch::clearText()
{
    // clear() emits textChanged, so an empty sentSearch also goes out through searchTextChange.
    clear();
    m_pClear->hide();
}

void CEditSearch::setBtnVisiable(QString text)
{
    m_pClear->setVisible(!text.isEmpty());
}

void CEditSearch::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int y = (height() - kIconSize) / 2;
    m_pIcon->move(4, y);
    // After every resize, both children stay centred vertically: the picture 4 pixels from the
    // left edge, the button 3 pixels from the right.
    m_pClear->move(width() - m_pClear->width() - 3, (height() - m_pClear->height()) / 2);
}
