/*
 * Builds and updates the row widget of one download task. The constructor lays out a thumbnail
 * beside two lines of labels, a progress bar and a delete button. Every setter changes its label
 * and records the value in m_shown, so showView can compare a fresh TRowView with what is shown
 * and touch only what changed. The title and state tool tips are rebuilt from m_shown and passed
 * through PlainToolTip. Mouse presses are mapped into the enclosing scroll area's viewport before
 * they are signalled, so listeners get tree coordinates.
 */
#include "downwidget.h"
#include "globals.h"
#include "plaintooltip.h"

#include <QAbstractScrollArea>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QStringList>
#include <QVBoxLayout>

#include "platform/appinfo.h"
#include "platform/config.h"
#include "platform/sizetext.h"
#include "platform/systemproxy.h"
#include "progressbar.h"
#include "skin/button.h"
#include "skin/skinpicture.h"

namespace {

// A fixed-width label holding a skin picture; parent owns it, and the layout it is added to places
// it.
QLabel* iconLabel(const QString& picture, QWidget* parent, int width)
{
    auto* label = new QLabel(parent);
    label->setPixmap(CachedPixmap(m_ImagePath + picture));
    label->setFixedWidth(width);
    return label;
}

// Titles and failure reasons come from pages and servers: shown as the text they are, never
// read as markup (a title holding "<img src=...>" must not load a picture).
QLabel* textLabel(QWidget* parent, int width)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(width);
    return label;
}

}  // namespace

CDownWidget::CDownWidget(QWidget* parent) : QWidget(parent)
{
    setFixedSize(781, 67);
    m_thumb = new QLabel(this);
    m_thumb->setFixedSize(110, 55);
    m_thumb->setAlignment(Qt::AlignCenter);
    m_title = textLabel(this, 350);
    // This must follow the creation of m_title, because showNoTitle also sets its tool tip.
    showNoTitle();
    m_time = textLabel(this, 90);
    m_size = textLabel(this, 75);
    m_format = textLabel(this, 80);
    m_stateIcon = new QLabel(this);
    m_stateIcon->setFixedWidth(11);
    m_state = textLabel(this, 120);
    m_state->setWordWrap(true);
    m_speed = textLabel(this, 120);
    // Wide enough for a five-digit speed in the row's font and language (fontconfig may give
    // a wider face than the one asked for).
    m_speed->ensurePolished();
    // The width is at least 120 pixels, grown to the measured width of a five-digit speed plus 6
    // pixels of slack when the font needs more.
    m_speed->setFixedWidth(qMax(
        120, m_speed->fontMetrics().horizontalAdvance(TRowView::SpeedText(88888.8 * 1024)) + 6));
    m_progress =
        new CProgressBar(m_ImagePath + "skin/c_back.png", m_ImagePath + "skin/c_downloader.png",
                         m_ImagePath + "skin/c_covert.png", this);
    m_progress->setFixedSize(280, 12);
    m_delete = new CButton(m_ImagePath + "skin/M_Delete.png", QString(), this, 0);
    connect(m_delete, &CButton::clicked, this, &CDownWidget::BtnDeleteItem);
    // The placeholder thumbnail and the "no state" look are set once every label they touch
    // exists.
    setVideoImage(QString());
    showNoState();

    auto* first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(0);
    first->addWidget(m_title);
    first->addWidget(m_progress);
    auto* second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(0);
    second->addWidget(iconLabel("skin/time.png", this, 16));
    second->addSpacing(4);
    second->addWidget(m_time);
    second->addWidget(iconLabel("skin/video.png", this, 16));
    second->addWidget(m_size);
    second->addWidget(iconLabel("skin/file_video.png", this, 16));
    second->addSpacing(4);
    second->addWidget(m_format);
    second->addWidget(m_stateIcon);
    second->addSpacing(4);
    second->addWidget(m_state);
    second->addSpacing(10);
    second->addWidget(m_speed);
    second->addSpacing(20);
    second->addWidget(m_delete);
    second->addStretch();
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(first);
    column->addLayout(second);
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(8, 2, 0, 2);
    outer->addWidget(m_thumb);
    outer->addLayout(column);
    outer->addStretch();
}

void CDownWidget::setDownloadStateString(TStateInfo state)
{
    TStateLook look;
    // A state with no look leaves the label and m_shown.state as they were.
    if (!GetStateLook(state, &look)) return;
    m_shown.state = state;
    m_state->setText(look.label);
    m_stateIconName = look.icon;
    m_stateIcon->setPixmap(CachedPixmap(m_ImagePath + look.icon));
    if (look.clearsSpeed) clearSpeed();
    // Any state but a failure drops the old failure reason, so a stale reason does not stay in the
    // tool tip.
    if (state != TS_FAILED) setStateReason(QString());
}

void CDownWidget::showNoState()
{
    m_shown.state = TRowView::kNoState;
    m_stateIconName = "skin/ready-icon.png";
    m_stateIcon->setPixmap(CachedPixmap(m_ImagePath + m_stateIconName));
    m_state->setText(tr("Downloading"));
}

void CDownWidget::showNoTitle()
{
    m_shown.hasTitle = false;
    m_shown.title.clear();
    m_title->setText(tr("Please wait to get video information..."));
    updateTitleToolTip();
}

void CDownWidget::setTitleString(const QString& title)
{
    m_shown.setTitle(title);
    // Titles up to 58 characters show whole; a 70-character title shows its first 55 plus "...".
    // updateTitleToolTip uses the same 59 limit to put the full title in the tool tip.
    if (title.size() < 59)
        m_title->setText(title);
    else
        m_title->setText(title.left(55) + "...");
    updateTitleToolTip();
}

void CDownWidget::setPlanSource(const QString& source)
{
    m_shown.planSource = source;
    updateTitleToolTip();
}

QString CDownWidget::PlanSourceText(const QString& source)
{
    // Exact matches only; any other source name is returned unchanged.
    if (source == "site table") return tr("site table");
    if (source == "yt-dlp") return tr("yt-dlp");
    if (source == "page") return tr("page");
    return source;
}

void CDownWidget::updateTitleToolTip()
{
    QStringList lines;
    // This limit must stay in step with the cut in setTitleString, or a cut title would lose its
    // full text.
    if (m_shown.hasTitle && m_shown.title.size() >= 59) lines << m_shown.title;
    if (!m_shown.planSource.isEmpty())
        lines << tr("Found by: %1").arg(PlanSourceText(m_shown.planSource));
    m_title->setToolTip(PlainToolTip(lines.join('\n')));
}

void CDownWidget::setSizeString(long long bytes)
{
    m_shown.size = bytes;
    QString text;
    GetSizeString(bytes, text);
    m_size->setText(text);
}

void CDownWidget::setTimeString(long long ms)
{
    m_shown.duration = ms;
    QString text;
    GetTimeString(long(ms), text, false);
    m_time->setText(text);
}

void CDownWidget::setFormatString(const QString& format)
{
    m_shown.format = format;
    m_format->setText(format);
}

void CDownWidget::setSpeedValue(double bytesPerSecond)
{
    m_shown.setSpeed(bytesPerSecond);
    m_speed->setText(m_shown.speed);
}

void CDownWidget::clearSpeed()
{
    m_shown.speed.clear();
    m_speed->clear();
}

void CDownWidget::setVideoImage(const QString& path)
{
    m_shown.thumbnail = path;
    const QFileInfo file(path);
    // The path is recorded even when it cannot be shown, so showView tries again only when the
    // path changes or whole is set.
    if (path.isEmpty() || !file.exists()) {
        m_thumb->setPixmap(CachedPixmap(m_ImagePath + "skin/video_dis.png"));
        return;
    }
    // Rows are made again whenever they scroll into view: the scaled picture is kept, under a
    // key that changes when the file does.
    const QString key = QString("tovaro-thumb:%1:%2:%3")
                            .arg(path)
                            .arg(file.lastModified().toMSecsSinceEpoch())
                            .arg(file.size());
    QPixmap scaled;
    if (!QPixmapCache::find(key, &scaled)) {
        QPixmap pix;
        // Nothing is cached on a load failure, so the next call loads again.
        if (!pix.load(path)) {
            m_thumb->setPixmap(CachedPixmap(m_ImagePath + "skin/video_dis.png"));
            return;
        }
        // The picture is fitted inside 110×55 with its shape kept: a 400×400 picture becomes
        // 55×55.
        scaled = pix.scaled(110, 55, Qt::KeepAspectRatio, Qt::FastTransformation);
        QPixmapCache::insert(key, scaled);
    }
    m_thumb->setPixmap(scaled);
}

void CDownWidget::showView(const TRowView& view, bool whole)
{
    // State goes first: setDownloadStateString clears the reason for states other than failed, and
    // the reason check further down sets it again from view.
    if (whole || view.state != m_shown.state) {
        if (view.state == TRowView::kNoState)
            showNoState();
        else
            setDownloadStateString(TStateInfo(view.state));
    }
    // A title is set when it is new or differs, and the waiting text is shown again only when a
    // title was shown before.
    if (view.hasTitle && (whole || !m_shown.hasTitle || view.title != m_shown.title))
        setTitleString(view.title);
    else if (!view.hasTitle && (whole || m_shown.hasTitle))
        showNoTitle();
    if (whole || view.size != m_shown.size) setSizeString(view.size);
    if (whole || view.duration != m_shown.duration) setTimeString(view.duration);
    if (whole || view.format != m_shown.format) setFormatString(view.format);
    if (whole || view.thumbnail != m_shown.thumbnail) setVideoImage(view.thumbnail);
    // The speed text is taken as it is from view, not formatted again through setSpeedValue.
    if (whole || view.speed != m_shown.speed) {
        m_shown.speed = view.speed;
        m_speed->setText(view.speed);
    }
    if (whole || view.reason != m_shown.reason) setStateReason(view.reason);
    if (whole || view.planSource != m_shown.planSource) setPlanSource(view.planSource);
    // The bar skips a value it already holds.
    m_progress->setDownloadState(view.downloadFill);
    m_progress->setProgressValue(view.progress);
}

void CDownWidget::setStateReason(const QString& reason)
{
    m_shown.reason = reason;
    m_state->setToolTip(PlainToolTip(reason));
}

QString CDownWidget::titleText() const
{
    return m_title->text();
}
QString CDownWidget::sizeText() const
{
    return m_size->text();
}
QString CDownWidget::timeText() const
{
    return m_time->text();
}
QString CDownWidget::stateText() const
{
    return m_state->text();
}
QString CDownWidget::speedText() const
{
    return m_speed->text();
}
QString CDownWidget::stateReason() const
{
    return m_shown.reason;
}

QString CDownWidget::titleToolTip() const
{
    return m_title->toolTip();
}

QString CDownWidget::stateToolTip() const
{
    return m_state->toolTip();
}

void CDownWidget::BtnDeleteItem()
{
    // A row with no tree item sends nothing.
    if (m_item) emit sglsentDeleteItem(m_item);
}

QPoint CDownWidget::mapToTree(const QPoint& pos) const
{
    // The first scroll area among the ancestors gives the viewport; without one the position stays
    // in this widget's coordinates.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return mapTo(area->viewport(), pos);
    return pos;
}

void CDownWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = mapToTree(event->position().toPoint());
    // Every press reports sglItemClick with its button, but the right button does not report
    // sentSeletMore, so a context click does not count as a selection press.
    if (event->button() != Qt::RightButton)
        emit sentSeletMore(event->modifiers() == Qt::ControlModifier, pos);
    emit sglItemClick(event->button() == Qt::RightButton, pos);
    QWidget::mousePressEvent(event);
}

void CDownWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs before the signal is sent with the mapped position.
    QWidget::mouseDoubleClickEvent(event);
    emit sgltemDoubleClick(mapToTree(event->position().toPoint()));
}
