// Draws the preview window's skin pictures (buttons, sliders, mute toggle, frame) into a folder.
// Run once when the look changes; the pictures are kept in src/preview/res/Resources/.
// Build: g++ -std=c++17 -fPIC make-preview-pictures.cpp $(pkg-config --cflags --libs Qt6Gui)
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace {

// Output folder used by every Save call; main sets it before anything is drawn.
QString g_folder;

void Save(const QString& name, int w, int h, const std::function<void(QPainter&)>& draw)
{
    // Each picture starts fully transparent and antialiased, so only what the draw callback paints
    // is opaque.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter is ended before saving so that everything drawn is in the image when it is
    // written.
    p.end();
    image.save(g_folder + "/" + name);
}

// A round button with a symbol; the four looks of one button.
void Button(const QString& base, const std::function<void(QPainter&, QColor)>& symbol)
{
    struct Look {
        const char* suffix;
        QColor top, bottom, ink;
    };
    // One file per look: the suffix is appended to the base name, giving for example play.png,
    // play_on.png, play_down.png and play_disable.png.
    const Look looks[] = {
        {"", QColor("#fafafa"), QColor("#c9c9c9"), QColor("#3a3a3a")},
        {"_on", QColor("#ffffff"), QColor("#dde8f3"), QColor("#1d5fa8")},
        {"_down", QColor("#b8c7d8"), QColor("#e6edf5"), QColor("#174e8c")},
        {"_disable", QColor("#eeeeee"), QColor("#e0e0e0"), QColor("#b0b0b0")},
    };
    for (const Look& look : looks) {
        // Save calls the lambda before returning, so capturing look by reference stays valid.
        Save(base + look.suffix + ".png", 30, 30, [&](QPainter& p) {
            QLinearGradient g(0, 0, 0, 30);
            g.setColorAt(0, look.top);
            g.setColorAt(1, look.bottom);
            p.setPen(QPen(QColor("#9a9a9a"), 1));
            p.setBrush(g);
            // With a 1-pixel pen, a circle at 1.5 with diameter 27 keeps the whole stroke inside
            // the 30x30 picture.
            p.drawEllipse(QRectF(1.5, 1.5, 27, 27));
            symbol(p, look.ink);
        });
    }
}

// A slider: handle, groove caps and centre, played part caps and centre.
void Slider(const QString& base, int height, int handle, QColor played)
{
    const double bar = 4;
    // The 4-pixel bar is centred vertically; for height 14, top = (14 - 4) / 2 = 5.
    const double top = (height - bar) / 2.0;
    auto groove = [&](QPainter& p, QColor c, int w, bool left, bool right) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The rectangle is inset by one pixel on each capped side.
        QRectF r(left ? 1 : 0, top, w - (left ? 1 : 0) - (right ? 1 : 0), bar);
        if (left || right) {
            // The rounded rectangle is stretched 3 pixels past the flat side and clipped by the
            // 4-pixel picture, so only the capped side shows rounding; for a left cap, r = (1,
            // top, 3, 4) grows to width 6 and ends at x = 7.
            p.drawRoundedRect(r.adjusted(right ? -3 : 0, 0, left ? 3 : 0, 0), 2, 2);
        } else {
            p.drawRect(r);
        }
    };
    const QColor rail("#b9b9b9");
    Save(base + "_bl.png", 4, height, [&](QPainter& p) { groove(p, rail, 4, true, false); });
    Save(base + "_bc.png", 4, height, [&](QPainter& p) { groove(p, rail, 4, false, false); });
    Save(base + "_br.png", 4, height, [&](QPainter& p) { groove(p, rail, 4, false, true); });
    Save(base + "_pl.png", 4, height, [&](QPainter& p) { groove(p, played, 4, true, false); });
    Save(base + "_pc.png", 4, height, [&](QPainter& p) { groove(p, played, 4, false, false); });
    Save(base + "_pr.png", 4, height, [&](QPainter& p) { groove(p, played, 4, false, false); });
    auto knob = [&](QPainter& p, QColor rim) {
        QLinearGradient g(0, 0, 0, height);
        g.setColorAt(0, QColor("#ffffff"));
        g.setColorAt(1, QColor("#d6d6d6"));
        p.setPen(QPen(rim, 1));
        p.setBrush(g);
        // The knob is handle - 2 across and one pixel in from the left; for handle 14 this is a
        // 12-pixel circle at (1, 1).
        const double d = handle - 2;
        p.drawEllipse(QRectF(1, (height - d) / 2.0, d, d));
    };
    Save(base + ".png", handle, height, [&](QPainter& p) { knob(p, QColor("#8a8a8a")); });
    // The _on handle takes its rim from the played colour, darkened.
    Save(base + "_on.png", handle, height, [&](QPainter& p) { knob(p, played.darker(120)); });
}

// Draws a speaker in a 20x20 picture: a filled body, then either a cross for muted or two sound
// arcs.
void Speaker(QPainter& p, QColor ink, bool muted)
{
    QPainterPath body;
    body.moveTo(3, 8);
    body.lineTo(7, 8);
    body.lineTo(12, 3.5);
    body.lineTo(12, 16.5);
    body.lineTo(7, 12);
    body.lineTo(3, 12);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    if (muted) {
        p.drawLine(QPointF(14, 7), QPointF(19, 13));
        p.drawLine(QPointF(19, 7), QPointF(14, 13));
    } else {
        // Qt arc angles are in sixteenths of a degree, so each arc runs from -60 to +60 degrees,
        // opening to the right of the body.
        p.drawArc(QRectF(9, 6, 7, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(8, 3, 11, 14), -60 * 16, 120 * 16);
    }
}

// The frame: a light title band, thin sides and bottom, corners rounded at the top.
void Frame()
{
    // Nine pieces: left, centre and right for the title band, the middle rows and the foot; the
    // centre pieces are 8 pixels wide, the sides 5.
    const int band = 30, side = 5, bottom = 6;
    const QColor edge("#8f8f8f"), light("#f4f4f4"), body("#e4e4e4"), dark("#d2d2d2");
    auto titleBand = [&](QPainter& p, int w, int x0, bool left, bool right) {
        QLinearGradient g(0, 0, 0, band);
        g.setColorAt(0, light);
        g.setColorAt(1, body);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(0, 0, w, band);
        p.setPen(edge);
        // The top edge line spans the whole piece, and the outer pieces also get a vertical edge
        // line.
        p.drawLine(0, 0, w, 0);
        if (left) p.drawLine(0, 0, 0, band);
        // The right edge is drawn at w - 1 so it stays inside the picture.
        if (right) p.drawLine(w - 1, 0, w - 1, band);
        (void)x0;
    };
    Save("msg_ltop.png", side, band, [&](QPainter& p) { titleBand(p, side, 0, true, false); });
    Save("msg_ctop.png", 8, band, [&](QPainter& p) { titleBand(p, 8, 0, false, false); });
    Save("msg_rtop.png", side, band, [&](QPainter& p) { titleBand(p, side, 0, false, true); });
    auto middle = [&](QPainter& p, int w, int h, bool left, bool right) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, body);
        g.setColorAt(1, dark);
        // Middle pieces shade from the band's lower colour down to the darker foot colour, so the
        // pieces meet without a step.
        p.fillRect(0, 0, w, h, g);
        p.setPen(edge);
        if (left) p.drawLine(0, 0, 0, h);
        if (right) p.drawLine(w - 1, 0, w - 1, h);
    };
    Save("msg_lcur.png", side, 8, [&](QPainter& p) { middle(p, side, 8, true, false); });
    Save("msg_ccur.png", 8, 8, [&](QPainter& p) { middle(p, 8, 8, false, false); });
    Save("msg_rcur.png", side, 8, [&](QPainter& p) { middle(p, side, 8, false, true); });
    auto foot = [&](QPainter& p, int w, bool left, bool right) {
        p.fillRect(0, 0, w, bottom, dark);
        p.setPen(edge);
        // The bottom edge sits on the last row, at bottom - 1.
        p.drawLine(0, bottom - 1, w, bottom - 1);
        if (left) p.drawLine(0, 0, 0, bottom);
        if (right) p.drawLine(w - 1, 0, w - 1, bottom);
    };
    Save("msg_lbot.png", side, bottom, [&](QPainter& p) { foot(p, side, true, false); });
    Save("msg_cbot.png", 8, bottom, [&](QPainter& p) { foot(p, 8, false, false); });
    Save("msg_rbot.png", side, bottom, [&](QPainter& p) { foot(p, side, false, true); });
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The first argument names the output folder, and the current directory is used without one;
    // mkpath also creates any missing parent folders.
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_folder);
    // The play triangle spans x 12 to 21 and y 9 to 21 inside the 30x30 button.
    Button("play", [](QPainter& p, QColor ink) {
        QPainterPath t;
        t.moveTo(12, 9);
        t.lineTo(21, 15);
        t.lineTo(12, 21);
        t.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(t);
    });
    Button("pause", [](QPainter& p, QColor ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(10.5, 9.5, 3.5, 11));
        p.drawRect(QRectF(16, 9.5, 3.5, 11));
    });
    Button("stop", [](QPainter& p, QColor ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(10.5, 10.5, 9, 9));
    });
    // The position slider's pictures are 14 pixels tall with a 14-pixel handle; the volume
    // slider's are 12 and 12.
    Slider("slider", 14, 14, QColor("#3b82c4"));
    Slider("volmeslider", 12, 12, QColor("#5a9a3c"));
    // These two inks match the normal and _on ink of the buttons.
    const QColor ink("#3a3a3a"), hover("#1d5fa8");
    Save("volume.png", 20, 20, [&](QPainter& p) { Speaker(p, ink, false); });
    Save("volume_on.png", 20, 20, [&](QPainter& p) { Speaker(p, hover, false); });
    Save("volume_off.png", 20, 20, [&](QPainter& p) { Speaker(p, ink, true); });
    Save("volume_off_on.png", 20, 20, [&](QPainter& p) { Speaker(p, hover, true); });
    Frame();
    return 0;
}
