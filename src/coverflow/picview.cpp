/*
 * Shows the top-level rows of a tree view's model as a turning strip of slides, with a title
 * caption and a position bar. Public calls and mouse, wheel and key input all end in
 * CPicviewPrivate::moveTo or dragTo, which set the current row and the drawn position m_dPos. An
 * animation or a drag then moves m_dPos and repaints. paintEvent asks the layout which slides are
 * visible at m_dPos and asks the cache for their prepared images. The model is looked up again at
 * every count or text query, so a model swapped on the view is connected and relocated before it
 * is used.
 */
#include "coverflow/picview.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTreeView>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "picviewprivate.h"

namespace {
// A move takes longer the further it goes, within limits that keep it quick yet visible.
constexpr int kMinMoveMs = 180;
// Example: a glide over 3 slides takes 180 + 70·3 = 390 ms; anything beyond about 4.9 slides is
// capped at 520 ms.
constexpr int kMoveMsPerSlide = 70;
constexpr int kMaxMoveMs = 520;
// One wheel notch in angleDelta units; smaller deltas add up in m_iWheelRest.
constexpr int kWheelNotch = 120;
}  // namespace

CPicviewPrivate::CPicviewPrivate(CPicview* owner, QTreeView* view) : q(owner), m_view(view) {}

QAbstractItemModel* CPicviewPrivate::model()
{
    QAbstractItemModel* current = m_view ? m_view->model() : nullptr;
    if (current == m_model) return current;
    // Signals of the previous model must no longer relocate or repaint this view.
    for (const QMetaObject::Connection& c : m_connections) QObject::disconnect(c);
    m_connections.clear();
    m_model = current;
    // The persistent index belongs to the old model, so relocate falls back to clamping
    // m_iCurrent.
    m_currentRow = QPersistentModelIndex();
    m_iRemovedAt = -1;
    if (current) {
        auto relocateNow = [this] { relocate(); };
        m_connections << QObject::connect(
            current, &QAbstractItemModel::rowsAboutToBeRemoved, q,
            [this](const QModelIndex& parent, int first, int last) {
                // Only top-level rows matter. When the current row is removed, its persistent
                // index dies, so the first removed row is remembered. Example: current 5, rows 4–6
                // removed: row 4, which was row 7, becomes current.
                if (!parent.isValid() && m_iCurrent >= first && m_iCurrent <= last)
                    m_iRemovedAt = first;
            });
        m_connections << QObject::connect(current, &QAbstractItemModel::rowsRemoved, q,
                                          relocateNow);
        m_connections << QObject::connect(current, &QAbstractItemModel::rowsInserted, q,
                                          relocateNow);
        m_connections << QObject::connect(current, &QAbstractItemModel::rowsMoved, q, relocateNow);
        m_connections << QObject::connect(current, &QAbstractItemModel::layoutChanged, q,
                                          relocateNow);
        m_connections << QObject::connect(current, &QAbstractItemModel::modelReset, q, relocateNow);
        // A change of data leaves rows and position as they are; titles and pictures are simply
        // redrawn.
        m_connections << QObject::connect(current, &QAbstractItemModel::dataChanged, q,
                                          [this] { q->update(); });
    }
    // A newly seen model also gets a current row and position that fit its row count.
    relocate();
    return current;
}

int CPicviewPrivate::count()
{
    QAbstractItemModel* m = model();
    return m ? m->rowCount() : 0;
}

QString CPicviewPrivate::text(int row, int column)
{
    QAbstractItemModel* m = model();
    // The picture column may not exist in a small model; the empty string then makes the cache
    // give the placeholder.
    if (!m || column >= m->columnCount()) return QString();
    return m->index(row, column).data(Qt::DisplayRole).toString();
}

void CPicviewPrivate::syncSizes()
{
    m_cache.setSizes(m_layout.pictureSize(), m_layout.reflectionHeight(), q->devicePixelRatioF());
}

void CPicviewPrivate::stopAnimation()
{
    if (m_animation) m_animation->stop();
}

void CPicviewPrivate::moveTo(int index, bool animate)
{
    const int n = count();
    if (n <= 0) return;
    // Example: with 10 rows, index 12 becomes 9; with no rows nothing changes.
    index = std::clamp(index, 0, n - 1);
    const bool changed = index != m_iCurrent;
    m_iCurrent = index;
    m_currentRow = QPersistentModelIndex(m_model->index(index, 0));
    m_bDragging = false;
    stopAnimation();
    // A position already within 0.001 of the target needs no glide.
    if (animate && std::fabs(m_dPos - index) > 0.001) {
        // A long way is covered by a jump to a few slides before the target and a short glide
        // from there: every slide passed on the way would have to be read and prepared.
        const double run = 2.0 * m_layout.sideReach();
        // Example: sideReach 5 gives run 10; from 0 to 100 the position jumps to 90 and glides the
        // last 10 slides, capped at 520 ms.
        if (std::fabs(m_dPos - index) > run) m_dPos = m_dPos < index ? index - run : index + run;
        if (!m_animation) {
            // Created on first use and parented to the widget; the destructor deletes it before d,
            // since its lambda writes into d.
            m_animation = new QVariantAnimation(q);
            m_animation->setEasingCurve(QEasingCurve::OutCubic);
            QObject::connect(m_animation, &QVariantAnimation::valueChanged, q,
                             [this](const QVariant& v) {
                                 // m_iCurrent already holds the target, so CenterIndexChanged
                                 // fires once at the start of a glide, not at each frame.
                                 m_dPos = v.toDouble();
                                 q->update();
                             });
        }
        const int ms = int(kMinMoveMs + kMoveMsPerSlide * std::fabs(m_dPos - index));
        m_animation->setDuration(std::min(ms, kMaxMoveMs));
        m_animation->setStartValue(m_dPos);
        m_animation->setEndValue(double(index));
        m_animation->start();
    } else {
        m_dPos = index;
    }
    q->update();
    if (changed) emit q->CenterIndexChanged(index);
}

void CPicviewPrivate::dragTo(double pos)
{
    const int n = count();
    if (n <= 0) return;
    // A drag cannot carry the strip past either end. lround rounds halves away from zero, so 2.5
    // makes slide 3 current.
    m_dPos = std::clamp(pos, 0.0, double(n - 1));
    const int nearest = int(std::lround(m_dPos));
    q->update();
    if (nearest != m_iCurrent) {
        m_iCurrent = nearest;
        m_currentRow = QPersistentModelIndex(m_model->index(nearest, 0));
        emit q->CenterIndexChanged(nearest);
    }
}

void CPicviewPrivate::relocate()
{
    // Reads m_model directly because model() itself calls relocate.
    const int n = m_model ? m_model->rowCount() : 0;
    stopAnimation();
    if (n <= 0) {
        m_iCurrent = -1;
        m_currentRow = QPersistentModelIndex();
        m_dPos = 0;
    } else {
        int row;
        // Fallback order: the persistent index survives sorts, moves and inserts. A removed
        // current row gives the row now in its place, e.g. removed row 9 of 10 gives min(9, 8) =
        // 8. Otherwise, as after a reset, the old row number is clamped.
        if (m_currentRow.isValid())
            row = m_currentRow.row();
        else if (m_iRemovedAt >= 0)
            row = std::min(m_iRemovedAt, n - 1);
        else
            row = std::clamp(m_iCurrent, 0, n - 1);
        m_iCurrent = row;
        m_currentRow = QPersistentModelIndex(m_model->index(row, 0));
        // After a row change the strip jumps; the animation was stopped above.
        m_dPos = row;
    }
    m_iRemovedAt = -1;
    m_bDragging = false;
    q->update();
}

CPicview::CPicview(QTreeView* view, QWidget* parent)
    : QWidget(parent), d(new CPicviewPrivate(this, view))
{
    // Keys reach the widget only with focus; a left click also sets it.
    setFocusPolicy(Qt::StrongFocus);
    // Every paint starts by filling the whole rect with the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    d->m_layout.setViewSize(size());
}

CPicview::~CPicview()
{
    // The model and the animation call into d; neither may reach it once it is gone.
    for (const QMetaObject::Connection& c : d->m_connections) disconnect(c);
    delete d->m_animation;
    delete d;
}

void CPicview::SetBkColor(const QColor& color)
{
    // An invalid colour keeps the current background but still repaints.
    if (color.isValid()) d->m_background = color;
    update();
}

void CPicview::SetSlideSize(QSize size)
{
    // The layout ignores an empty size; the cache picks up the new size at the next paint through
    // syncSizes.
    d->m_layout.setSlideSize(size);
    update();
}

int CPicview::GetSlideCount() const
{
    return d->count();
}

int CPicview::GetCurIndex() const
{
    // Calling model() first lets a swapped model reset m_iCurrent before it is reported.
    d->model();
    return d->m_iCurrent;
}

void CPicview::SetCurIndex(int index)
{
    d->moveTo(index, false);
}

void CPicview::ShowSlide(int index)
{
    d->moveTo(index, true);
}

void CPicview::setHScrolMar(int max)
{
    // The maximum is ignored; the call only brings model tracking up to date and repaints.
    Q_UNUSED(max);
    d->model();
    update();
}

void CPicview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), d->m_background);
    const int n = d->count();
    if (n <= 0) return;

    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Done at every paint; the cache empties only when picture size, reflection or pixel ratio
    // actually changed.
    d->syncSizes();
    CSlideCache& cache = d->m_cache;
    const QRectF pictureRect(QPointF(0, 0), QSizeF(d->m_layout.pictureSize()));
    const QRectF pictureSource = cache.pictureSource();
    const QRectF mirrorSource = cache.reflectionSource();
    const QRectF pictureTarget = cache.target(pictureSource);
    const QRectF mirrorTarget = cache.target(mirrorSource);
    for (const tagSlidePlace& place : d->m_layout.visibleSlides(d->m_dPos, n)) {
        // The picture column's text is used as the file name.
        const QImage& slide = cache.slide(d->text(place.iIndex, CPicviewPrivate::kPictureColumn));
        p.setTransform(place.transform);
        // Side pictures sink into the background rather than turning see-through: drawn faded
        // over a backing of the background colour, they still hide the slides behind them.
        if (place.dLight < 1.0) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillRect(pictureRect, d->m_background);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
        p.setOpacity(place.dLight);
        p.drawImage(pictureTarget, slide, pictureSource);
        p.drawImage(mirrorTarget, slide, mirrorSource);
        // Reset per slide so the next slide's background backing is drawn opaque.
        p.setOpacity(1.0);
    }
    p.resetTransform();
    p.setOpacity(1.0);

    // Text and bar contrast with the background, whatever colour the caller chose.
    const bool dark = d->m_background.lightness() < 128;
    // lightness runs from 0 to 255; below 128 counts as dark and gets light ink.
    const QColor ink = dark ? QColor(0xe8, 0xe8, 0xe8) : QColor(0x20, 0x20, 0x20);
    const QRectF thumb = d->m_layout.barThumb(d->m_dPos, n);
    // The thumb is empty with fewer than two slides, and then no bar is drawn.
    if (!thumb.isEmpty()) {
        const QRectF track(d->m_layout.barRect());
        const qreal radius = track.height() / 2.0;
        p.setPen(Qt::NoPen);
        QColor trackColour = ink;
        trackColour.setAlpha(40);
        p.setBrush(trackColour);
        p.drawRoundedRect(track, radius, radius);
        QColor thumbColour = ink;
        // The thumb is brighter while the bar is held.
        thumbColour.setAlpha(d->m_bOnBar ? 220 : 140);
        p.setBrush(thumbColour);
        p.drawRoundedRect(thumb, radius, radius);
    }

    // The caption follows the nearest slide to the drawn position, so the title changes during a
    // glide or drag.
    const int shown = std::clamp(int(std::lround(d->m_dPos)), 0, n - 1);
    const QRect caption = d->m_layout.captionRect();
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    const QString title = d->text(shown, CPicviewPrivate::kTitleColumn);
    p.drawText(caption, Qt::AlignCenter,
               p.fontMetrics().elidedText(title, Qt::ElideMiddle, caption.width()));
}

void CPicview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture size follows the height, so the next paint may empty the cache.
    d->m_layout.setViewSize(size());
}

void CPicview::keyPressEvent(QKeyEvent* event)
{
    const int n = d->count();
    switch (event->key()) {
        case Qt::Key_Left:
            // moveTo clamps, so Left on the first slide stays there; with no current row (-1) it
            // goes to row 0.
            d->moveTo(d->m_iCurrent - 1, true);
            break;
        case Qt::Key_Right:
            d->moveTo(d->m_iCurrent + 1, true);
            break;
        case Qt::Key_Home:
            d->moveTo(0, true);
            break;
        case Qt::Key_End:
            d->moveTo(n - 1, true);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter acts like a double click on the current slide.
            if (d->m_iCurrent >= 0) emit DoubleClickItem(d->m_iCurrent);
            break;
        default:
            // Unhandled keys go to the base class and are not accepted here.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void CPicview::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // A vertical wheel or a sideways swipe: up and left go back.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Example: a smooth wheel sending 40 three times reaches 120, giving one step back and a rest
    // of 0. Integer division truncates, so -80 stays as rest until it reaches -120.
    d->m_iWheelRest += delta;
    const int steps = d->m_iWheelRest / kWheelNotch;
    d->m_iWheelRest -= steps * kWheelNotch;
    // Positive delta, up or left, gives positive steps and so moves back.
    if (steps != 0 && d->m_iCurrent >= 0) d->moveTo(d->m_iCurrent - steps, true);
    event->accept();
}

void CPicview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int n = d->count();
    // The bar is tested before the strip, so a press on it never starts a drag.
    if (d->m_layout.onBar(event->position().toPoint(), n)) {
        // The bar jumps: across thousands of slides a glide would only blur.
        d->m_bOnBar = true;
        d->moveTo(d->m_layout.slideAtBar(event->position().toPoint().x(), n), false);
        event->accept();
        return;
    }
    d->m_bPressed = true;
    d->m_bDragging = false;
    // What the user aimed at: the slide under the press, before anything moves.
    d->m_iPressHit = d->m_layout.slideAt(event->position().toPoint(), d->m_dPos, n);
    d->m_pressPoint = event->position();
    // The position at the press; a drag measures from here.
    d->m_dPressPos = d->m_dPos;
    event->accept();
}

void CPicview::mouseMoveEvent(QMouseEvent* event)
{
    // While the bar is held, the pointer steers it even when it is outside the bar.
    if (d->m_bOnBar && (event->buttons() & Qt::LeftButton)) {
        d->moveTo(d->m_layout.slideAtBar(event->position().toPoint().x(), d->count()), false);
        event->accept();
        return;
    }
    if (!d->m_bPressed || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const double dx = event->position().x() - d->m_pressPoint.x();
    // Crossing the drag distance re-bases the drag on the current position and pointer, so the
    // strip does not jump by the threshold. It also stops any glide that would fight the pointer.
    if (!d->m_bDragging && std::fabs(dx) >= QApplication::startDragDistance()) {
        d->stopAnimation();
        d->m_dPressPos = d->m_dPos;
        d->m_pressPoint = event->position();
        d->m_bDragging = true;
        return;
    }
    // The strip follows the pointer: one slide per slide spacing dragged.
    if (d->m_bDragging) d->dragTo(d->m_dPressPos - dx / d->m_layout.slideSpacing());
    event->accept();
}

void CPicview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && d->m_bOnBar) {
        // Ending the hold repaints the thumb in its dimmer colour.
        d->m_bOnBar = false;
        update();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !d->m_bPressed) {
        event->ignore();
        return;
    }
    d->m_bPressed = false;
    if (d->m_bDragging) {
        d->m_bDragging = false;
        // A drag ends by gliding to the nearest whole slide.
        d->moveTo(int(std::lround(d->m_dPos)), true);
    } else {
        // A plain click on a side slide glides to it; a click on the current one does nothing.
        if (d->m_iPressHit >= 0 && d->m_iPressHit != d->m_iCurrent) d->moveTo(d->m_iPressHit, true);
    }
    event->accept();
}

void CPicview::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int n = d->count();
    if (d->m_layout.onBar(event->position().toPoint(), n)) {
        // On the bar, a double click acts as a second press.
        mousePressEvent(event);
        return;
    }
    // The double click stands for the second press. Its first click already set off a glide
    // towards the slide it hit, which may have moved another slide under the pointer since: the
    // slide that first click aimed at is the one played.
    int hit = d->m_iPressHit;
    // Without a recorded hit, the slide now under the pointer is used.
    if (hit < 0 || hit >= n) hit = d->m_layout.slideAt(event->position().toPoint(), d->m_dPos, n);
    // Cleared so a later double click does not reuse a stale hit.
    d->m_iPressHit = -1;
    if (hit >= 0) {
        d->moveTo(hit, true);
        emit DoubleClickItem(hit);
    }
    event->accept();
}
