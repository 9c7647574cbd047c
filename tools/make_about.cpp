// Draws the pictures of the about window: the logo (113 x 121) and the four contact icons
// (web site 47 x 35, mail 50 x 50, ICQ 51 x 43, forum 52 x 43), each in a normal and a hot
// form; the hot form is the same picture, brighter.
// Usage: make_about <output folder>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Starts each picture fully transparent, so anything left unpainted stays see-through, and
// brighter() later skips those alpha-0 pixels.
QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Builds the outline from four cubic curves: top, right side, bottom, left side, and back to the
// top. The widest point sits 58% of the way down, which makes the top narrower than the bottom.
// For the logo's rect (10, 4, 93, 112): cx = 56.5, w = 46.5 and mid = 4 + 64.96 ≈ 69.
QPainterPath eggPath(const QRectF& r) {
    QPainterPath egg;
    const qreal cx = r.center().x();
    const qreal w = r.width() / 2;
    const qreal top = r.top();
    const qreal bottom = r.bottom();
    const qreal mid = top + r.height() * 0.58;
    egg.moveTo(cx, top);
    egg.cubicTo(cx + w * 0.78, top, cx + w, mid - r.height() * 0.2, cx + w, mid);
    egg.cubicTo(cx + w, bottom - r.height() * 0.05, cx + w * 0.55, bottom, cx, bottom);
    egg.cubicTo(cx - w * 0.55, bottom, cx - w, bottom - r.height() * 0.05, cx - w, mid);
    egg.cubicTo(cx - w, mid - r.height() * 0.2, cx - w * 0.78, top, cx, top);
    return egg;
}

QImage logo() {
    QImage img = canvas(113, 121);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The 93 x 112 rect leaves a 10-pixel margin on each side of the 113-pixel width. It also
    // leaves room for half of the 2-pixel outline that lies outside the path.
    const QPainterPath egg = eggPath(QRectF(10, 4, 93, 112));
    QRadialGradient g(QPointF(40, 40), 90);
    g.setColorAt(0, QColor(150, 205, 255));
    g.setColorAt(1, QColor(40, 100, 190));
    p.setPen(QPen(QColor(25, 60, 120), 2));
    p.setBrush(g);
    p.drawPath(egg);

    // The save/restore pair keeps the clip and the no-pen state away from the "V" drawn
    // afterwards. The clip trims the band and the dots to the shell.
    p.save();
    p.setClipPath(egg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 205, 60));
    p.drawRect(QRectF(0, 66, 113, 14));
    p.setBrush(QColor(255, 255, 255, 210));
    // Upper dots fall at x = 22, 39, 56, 73 and 90, with y alternating 34/40. Lower dots fall at x
    // = 28 to 88 in steps of 15, with y alternating 96/91.
    for (int i = 0; i < 5; ++i) {
        p.drawEllipse(QPointF(22 + i * 17, 34 + (i % 2) * 6), 3.5, 3.5);
        p.drawEllipse(QPointF(28 + i * 15, 96 - (i % 2) * 5), 3, 3);
    }
    p.restore();

    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255));
    // The text box spans the same x range as the egg (10 to 103), so the letter is centred across
    // the egg.
    p.drawText(QRectF(10, 38, 93, 40), Qt::AlignCenter, QStringLiteral("V"));
    return img;
}

QImage web() {
    QImage img = canvas(47, 35);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // 7.5 + 16 = 23.5 puts the globe's centre in the middle of the 47-pixel width. Half-pixel
    // coordinates let the 1-pixel lines fall on whole pixels.
    const QRectF globe(7.5, 1.5, 32, 32);
    QRadialGradient g(QPointF(18, 10), 30);
    g.setColorAt(0, QColor(140, 220, 255));
    g.setColorAt(1, QColor(20, 110, 180));
    p.setPen(QPen(QColor(15, 70, 120), 1.5));
    p.setBrush(g);
    p.drawEllipse(globe);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 245, 255), 1));
    // The 14-wide meridian ellipse is centred on the same x = 23.5 as the globe and the vertical
    // line.
    p.drawEllipse(QRectF(16.5, 1.5, 14, 32));
    p.drawLine(QPointF(23.5, 1.5), QPointF(23.5, 33.5));
    p.drawLine(QPointF(8, 17.5), QPointF(39, 17.5));
    p.drawLine(QPointF(10.5, 9.5), QPointF(36.5, 9.5));
    p.drawLine(QPointF(10.5, 25.5), QPointF(36.5, 25.5));
    // A patch of land.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 170, 70));
    QPainterPath land;
    land.moveTo(13, 12);
    land.cubicTo(17, 6, 24, 8, 22, 14);
    land.cubicTo(20, 19, 24, 22, 19, 26);
    land.cubicTo(14, 24, 11, 18, 13, 12);
    p.drawPath(land);
    return img;
}

QImage mail() {
    QImage img = canvas(50, 50);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(4.5, 12.5, 41, 27);
    QLinearGradient g(0, 12, 0, 40);
    g.setColorAt(0, QColor(255, 252, 235));
    g.setColorAt(1, QColor(225, 215, 180));
    p.setPen(QPen(QColor(120, 100, 60), 1.5));
    p.setBrush(g);
    p.drawRect(body);
    p.drawLine(QPointF(4.5, 12.5), QPointF(25, 29));
    p.drawLine(QPointF(45.5, 12.5), QPointF(25, 29));
    p.drawLine(QPointF(4.5, 39.5), QPointF(19, 25));
    p.drawLine(QPointF(45.5, 39.5), QPointF(31, 25));
    // The stamp.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 50, 50));
    p.drawRect(QRectF(36, 15, 7, 8));
    return img;
}

// Unites a rounded rect with a triangular tail that starts 8 px in from the chosen side. The
// tail's tip leans 6 px outward and hangs 7 px below r.bottom(). The canvas must leave that room:
// for the ICQ icon, 32.5 + 7 = 39.5 < 43.
QImage bubble(int w, int h, const QRectF& r, const QColor& colour, bool tailLeft) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(r, 7, 7);
    QPainterPath tail;
    const qreal tx = tailLeft ? r.left() + 8 : r.right() - 8;
    tail.moveTo(tx - 4, r.bottom() - 1);
    tail.lineTo(tx + (tailLeft ? -6 : 6), r.bottom() + 7);
    tail.lineTo(tx + 5, r.bottom() - 1);
    // Merging the tail into the path gives one outline, so no stroke is drawn across the tail's
    // base.
    path = path.united(tail);
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, colour.lighter(140));
    g.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(170), 1.5));
    p.setBrush(g);
    p.drawPath(path);
    return img;
}

QImage icq() {
    // A chat bubble holding a small flower of five petals.
    QImage img = bubble(51, 43, QRectF(3.5, 2.5, 44, 30), QColor(70, 170, 80), true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(25.5, 17.5);
    p.setPen(Qt::NoPen);
    // Each petal is drawn above the centre (y from -11 to -3) and then rotated in 72° steps. Five
    // steps cover the full circle, and only the first, upright petal is red.
    for (int i = 0; i < 5; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 72);
        p.setBrush(i == 0 ? QColor(230, 60, 50) : QColor(255, 255, 255));
        p.drawEllipse(QRectF(-3, -11, 6, 8));
        p.restore();
    }
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(c, 3, 3);
    return img;
}

QImage forum() {
    // Two bubbles of a conversation.
    QImage img = canvas(52, 43);
    QPainter p(&img);
    // Each bubble is painted on its own full-size canvas and then composited. The second bubble is
    // drawn later, so it covers the first where they overlap.
    p.drawImage(0, 0, bubble(52, 43, QRectF(2.5, 2.5, 32, 22), QColor(240, 170, 40), true));
    p.drawImage(0, 0, bubble(52, 43, QRectF(17.5, 12.5, 32, 22), QColor(60, 130, 210), false));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(26 + i * 7, 23.5), 2, 2);
    return img;
}

// The hot form: every painted pixel a third of the way towards white, the outline included.
QImage brighter(const QImage& normal) {
    // Converting to straight ARGB lets the colour channels be raised on their own. In
    // premultiplied form, a channel raised towards 255 could exceed its alpha.
    QImage hot = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < hot.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(hot.scanLine(y));
        for (int x = 0; x < hot.width(); ++x) {
            const QRgb c = line[x];
            const int a = qAlpha(c);
            if (a == 0)
                continue;
            // Integer division, e.g. up(0) = 85, up(150) = 150 + 35 = 185, and up(255) = 255.
            // Alpha is kept, so edge pixels stay as soft as before.
            auto up = [](int v) { return v + (255 - v) / 3; };
            line[x] = qRgba(up(qRed(c)), up(qGreen(c)), up(qBlue(c)), a);
        }
    }
    return hot;
}

bool save(const QImage& img, const QDir& out, const QString& name) {
    const QString path = out.filePath(name);
    // Saves as non-premultiplied ARGB32 PNG. A failure is reported on stderr rather than stopping
    // the caller.
    if (!img.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform is only a default; a platform already chosen in the environment is
    // kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_about <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates any missing parent folders and succeeds if the folder already exists.
    // Only a failure here ends the run with 1 before drawing.
    if (!QDir().mkpath(out.path()))
        return 1;
    // Every picture is drawn before any file is written.
    const struct {
        const char* name;
        QImage image;
    } pictures[] = {
        {"logo", logo()}, {"web", web()}, {"mail", mail()}, {"icq", icq()}, {"forum", forum()}};
    bool ok = true;
    for (const auto& pic : pictures) {
        // save() stands before "&& ok" so that an earlier failure does not short-circuit the later
        // saves. Every file is still attempted, and ok only records the failure.
        ok = save(pic.image, out, QString::fromLatin1(pic.name) + QStringLiteral(".png")) && ok;
        ok = save(brighter(pic.image), out,
                  QString::fromLatin1(pic.name) + QStringLiteral("_hot.png")) &&
             ok;
    }
    // Exit code 2 means bad usage, and 1 means the folder or some file could not be written.
    return ok ? 0 : 1;
}
