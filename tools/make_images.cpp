// Draws the pictures of the main window and the splash screen: the advertising banner
// (318 x 90), the logo (400 x 200) and the window icon (16 and 48 pixels); the grey
// picture behind the small tool window's secret word (155 x 301, JPEG); given a second
// folder, also the desktop's icon at the usual sizes of the hicolor theme, laid out as the
// theme lays them out (<size>x<size>/apps/org.example.vantrelic.png).
// Usage: make_images <output folder> [<icon theme folder>]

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

// An egg standing in the rectangle, with a painted band and dots.
void drawEgg(QPainter& p, const QRectF& r, const QColor& shell, const QColor& band) {
    // The egg's outline uses four cubic curves with the widest point 58% down the rect. All other
    // sizes derive from the rect, so the same code serves a 16-pixel icon and the 400-pixel logo.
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

    // The highlight sits up and to the left. A radius of 0.9 × height makes the lower right the
    // darkest part.
    QRadialGradient g(QPointF(cx - w * 0.35, top + r.height() * 0.35), r.height() * 0.9);
    g.setColorAt(0, shell.lighter(150));
    g.setColorAt(1, shell.darker(115));
    // The outline width scales as width/40 but never drops below 1. The banner's 48-wide egg gets
    // 1.2, and the 16-pixel icon's 11-wide egg gets 1.
    p.setPen(QPen(shell.darker(160), qMax<qreal>(1.0, r.width() / 40)));
    p.setBrush(g);
    p.drawPath(egg);

    p.save();
    p.setClipPath(egg);
    // The band starts halfway down and is 14% of the height tall. The clip trims its corners to
    // the shell.
    const qreal bandY = top + r.height() * 0.5;
    const qreal bandH = r.height() * 0.14;
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(r.left(), bandY, r.width(), bandH));
    p.setBrush(QColor(255, 255, 255, 200));
    // The dot radius is width/12 with a floor of 1. In the 16-pixel icon, 11/12 rounds up to that
    // floor.
    const qreal dot = qMax<qreal>(1.0, r.width() / 12);
    // Upper dots sit at 20, 40, 60 and 80% of the width. The lower row is shifted a further 10%
    // right, so its last dot at 90% is partly clipped by the shell.
    for (int i = 0; i < 4; ++i) {
        const qreal x = r.left() + r.width() * (0.2 + 0.2 * i);
        p.drawEllipse(QPointF(x, top + r.height() * 0.33), dot, dot);
        p.drawEllipse(QPointF(x + r.width() * 0.1, top + r.height() * 0.78), dot, dot);
    }
    p.restore();
}

QImage banner() {
    // The opaque format works because the gradient fill covers every pixel.
    QImage img(318, 90, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 318, 90);
    bg.setColorAt(0, QColor(32, 86, 160));
    bg.setColorAt(1, QColor(18, 40, 96));
    p.fillRect(img.rect(), bg);
    p.setPen(QPen(QColor(255, 210, 80), 2));
    p.setBrush(Qt::NoBrush);
    // With a 2-pixel pen, the frame at (1, 1) lands exactly on the outer ring of pixels.
    p.drawRect(QRectF(1, 1, 316, 88));

    // The 66-pixel-tall egg leaves 12 px above and below within the 90-pixel height.
    drawEgg(p, QRectF(14, 12, 48, 66), QColor(250, 196, 60), QColor(210, 40, 40));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(21);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The text starts at x = 76, clear of the egg that ends at 62. It runs to 312, inside the
    // frame.
    p.drawText(QRectF(76, 10, 236, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Партнёр проекта"));
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(13);
    p.setFont(body);
    p.setPen(QColor(255, 226, 140));
    p.drawText(QRectF(76, 44, 236, 36), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
               QStringLiteral("Нажмите, чтобы узнать больше"));
    return img;
}

QImage logo() {
    QImage img(400, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 200);
    bg.setColorAt(0, QColor(252, 250, 238));
    bg.setColorAt(1, QColor(226, 220, 190));
    p.fillRect(img.rect(), bg);
    p.setPen(QPen(QColor(120, 100, 60), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 397, 197));

    drawEgg(p, QRectF(26, 34, 96, 132), QColor(90, 170, 240), QColor(240, 200, 40));
    // The pink egg overlaps the blue one (x 96 to 122). Because it is drawn second, it stands in
    // front.
    drawEgg(p, QRectF(96, 80, 56, 78), QColor(240, 110, 120), QColor(255, 255, 255));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(150, 30, 30));
    p.drawText(QRectF(162, 40, 230, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Vantrelic"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(QColor(70, 60, 40));
    p.drawText(QRectF(164, 102, 226, 50), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Каталог пасхальных яиц"));
    p.setPen(QColor(120, 110, 90));
    sub.setPixelSize(13);
    p.setFont(sub);
    p.drawText(QRectF(164, 160, 226, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("версия 4.8"));
    return img;
}

// The egg is laid out on a 16-unit grid scaled by m. At size 48, m = 3 gives the rect (7.5, 1.5,
// 33, 45); at size 22, m = 1.375.
QImage icon(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = size / 16.0;
    drawEgg(p, QRectF(2.5 * m, 0.5 * m, 11 * m, 15 * m), QColor(250, 190, 50), QColor(200, 40, 40));
    return img;
}

// A grey egg with a censor's bar over its eyes and a "secret" stamp: the picture nobody is
// supposed to see.
QImage hiddenPicture() {
    QImage img(155, 301, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 301);
    bg.setColorAt(0, QColor(226, 226, 226));
    bg.setColorAt(1, QColor(190, 190, 190));
    p.fillRect(img.rect(), bg);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, 153, 299));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(13);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRectF(6, 8, 143, 36), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Рисунок, которого нет"));

    // The band uses the shell's own colour, so this egg shows no band, only the white dots.
    drawEgg(p, QRectF(30, 54, 95, 130), QColor(170, 170, 170), QColor(170, 170, 170));
    // Eyes, a smile, and the bar over the eyes.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(63, 104), 5, 5);
    p.drawEllipse(QPointF(92, 104), 5, 5);
    p.setPen(QPen(QColor(50, 50, 50), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures angles in sixteenths of a degree, counterclockwise from 3 o'clock. Going from
    // 200° through 270° to 340° traces the lower curve of the smile.
    p.drawArc(QRectF(60, 120, 36, 22), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    // The bar (y 95 to 113) is drawn after the eyes (y 99 to 109), so it covers them.
    p.drawRect(QRectF(34, 95, 87, 18));
    QFont bar(QStringLiteral("DejaVu Sans"));
    bar.setPixelSize(10);
    bar.setBold(true);
    p.setFont(bar);
    p.setPen(QColor(235, 235, 235));
    p.drawText(QRectF(34, 95, 87, 18), Qt::AlignCenter, QStringLiteral("ЦЕНЗУРА"));

    // The stamp, askew.
    p.save();
    // Translating to the stamp's centre before rotating makes the rect at the origin tilt about
    // its own middle.
    p.translate(77, 232);
    p.rotate(-14);
    p.setPen(QPen(QColor(70, 70, 70), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-62, -20, 124, 40), 6, 6);
    QFont stamp(QStringLiteral("DejaVu Sans"));
    stamp.setPixelSize(16);
    stamp.setBold(true);
    p.setFont(stamp);
    p.drawText(QRectF(-62, -20, 124, 40), Qt::AlignCenter, QStringLiteral("СЕКРЕТНО"));
    p.restore();

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(9);
    p.setFont(small);
    p.setPen(QColor(80, 80, 80));
    p.drawText(QRectF(6, 268, 143, 28), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Вы этого не видели."));
    // Painting is ended before the image is read for conversion.
    p.end();
    // The image is saved as a one-channel grey picture. Every colour drawn here is already grey.
    return img.convertToFormat(QImage::Format_Grayscale8);
}

// A quality of -1 leaves the writer's default. Only the JPEG gets an explicit 90.
bool save(const QImage& img, const QString& path, const char* format = "PNG", int quality = -1) {
    if (!img.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // Drawing needs no screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_images <output folder> [<icon theme folder>]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    // Each save comes before "&& ok", so a failed file does not stop the later ones from being
    // written.
    bool ok = save(banner(), out.filePath(QStringLiteral("banner.png")));
    ok = save(logo(), out.filePath(QStringLiteral("logo.png"))) && ok;
    ok = save(icon(16), out.filePath(QStringLiteral("icon16.png"))) && ok;
    ok = save(icon(48), out.filePath(QStringLiteral("icon48.png"))) && ok;
    ok = save(hiddenPicture(), out.filePath(QStringLiteral("hiddenpicture.jpg")), "JPEG", 90) && ok;
    // Theme icons are made only when a second folder is given.
    if (argc >= 3) {
        const QDir theme(QString::fromLocal8Bit(argv[2]));
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString apps = QStringLiteral("%1x%1/apps").arg(size);
            // A folder that cannot be created ends the run at once with 1. Files written up to
            // then are kept.
            if (!QDir().mkpath(theme.filePath(apps)))
                return 1;
            ok = save(icon(size),
                      theme.filePath(apps + QStringLiteral("/org.example.vantrelic.png"))) &&
                 ok;
        }
    }
    return ok ? 0 : 1;
}
