// Draws the three skin strips of the animated push button: pc.png (static faces), moves.png
// (normal face glowing into the hot face) and downs.png (pressed face fading into the hot face).
// Each strip is 90 x 21 pixels, five cells of 18 x 21 side by side, 24-bit colour.
//
//   make_skins [output folder]     (default: resources/skins)

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTextStream>
#include <array>
#include <cstdio>

namespace {

constexpr int kCellWidth = 18;
constexpr int kCellHeight = 21;
constexpr int kCells = 5;

// Rows 2..9 are the glossy upper body, rows 10..18 the lower body; row/column 0 and the last
// row/column are the outline, the next ones in are the light inner line.
constexpr int kFirstLowerRow = 10;

struct Face {
    QColor outline;       // left and right sides
    QColor outlineTop;    // top row
    QColor outlineBottom; // bottom row
    QColor inner;         // the one-pixel light line inside the outline
    QColor upper;
    QColor lower;
    QColor lowerSide; // lower body next to the outline; shades into `lower` over three columns
    std::array<QColor, 4> corners; // outside the rounded outline: TL, TR, BL, BR
    // How much of the side shading the lower body shows: 0 keeps the inner line down the
    // sides (every face but the pressed one), 1 is the pressed face's darkening.
    double sideShade = 0.0;
};

QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()));
}

const std::array<QColor, 4> kBeige = {QColor(0xDD, 0xD7, 0xC5), QColor(0xE1, 0xDC, 0xCA),
                                      QColor(0xEC, 0xEA, 0xD9), QColor(0xF9, 0xF8, 0xF2)};
const std::array<QColor, 4> kWhite = {QColor(Qt::white), QColor(Qt::white), QColor(Qt::white),
                                      QColor(Qt::white)};

Face plainFace(QColor outline, QColor upper, QColor lower, const std::array<QColor, 4>& corners) {
    return Face{outline, outline, outline, mix(upper, Qt::white, 0.6), upper, lower,
                lower,   corners, 0.0};
}

Face normalFace() {
    return plainFace(QColor(0x8E, 0x8F, 0x8F), QColor(0xF0, 0xF0, 0xF0), QColor(0xD8, 0xD8, 0xD8),
                     kBeige);
}

Face pressedFace() {
    Face f = plainFace(QColor(0x21, 0x49, 0x68), QColor(0xC1, 0xE3, 0xF6), QColor(0x97, 0xD1, 0xF0),
                       kBeige);
    f.outlineTop = QColor(0x1D, 0x41, 0x5C);
    f.outlineBottom = QColor(0x2C, 0x62, 0x8B);
    f.lowerSide = QColor(0x2B, 0x91, 0xC5);
    f.sideShade = 1.0;
    return f;
}

Face disabledFace() {
    const QColor flat(0xF4, 0xF4, 0xF4);
    Face f = plainFace(QColor(0xAD, 0xB2, 0xB5), flat, flat, kWhite);
    f.inner = QColor(0xFC, 0xFC, 0xFC);
    return f;
}

Face hotFace() {
    return plainFace(QColor(0x3C, 0x7F, 0xB1), QColor(0xDF, 0xF2, 0xFC), QColor(0xAB, 0xDD, 0xF8),
                     kBeige);
}

Face defaultFace() {
    Face f = plainFace(QColor(0x8E, 0x8F, 0x8F), QColor(0xF2, 0xF2, 0xF2), QColor(0xDC, 0xDC, 0xDC),
                       kBeige);
    f.inner = QColor(0x04, 0xCC, 0xFE);
    return f;
}

// A face part of the way from `a` to `b`. The in-between frames have one outline colour all
// round (the pressed face's darker top and lighter bottom do not carry over into them), given
// exactly rather than mixed, so each frame keeps the colour it was drawn with.
Face between(const Face& a, const Face& b, double t, QColor outline) {
    Face f;
    f.outline = outline;
    f.outlineTop = outline;
    f.outlineBottom = outline;
    f.inner = mix(a.inner, b.inner, t);
    f.upper = mix(a.upper, b.upper, t);
    f.lower = mix(a.lower, b.lower, t);
    f.lowerSide = mix(a.lowerSide, b.lowerSide, t);
    f.sideShade = a.sideShade + (b.sideShade - a.sideShade) * t;
    f.corners = kWhite;
    return f;
}

Face withCorners(Face f, const std::array<QColor, 4>& corners) {
    f.corners = corners;
    return f;
}

// Paints one cell at x offset `left` of `strip`.
void drawCell(QImage& strip, int left, const Face& f) {
    const int right = kCellWidth - 1;
    const int bottom = kCellHeight - 1;
    for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
            QColor c;
            if (y == 0) {
                c = f.outlineTop;
            } else if (y == bottom) {
                c = f.outlineBottom;
            } else if (x == 0 || x == right) {
                c = f.outline;
            } else if (y == 1 || y == bottom - 1) {
                c = f.inner;
            } else if (y < kFirstLowerRow) {
                c = (x == 1 || x == right - 1) ? f.inner : f.upper;
            } else {
                // Lower body: the inner line down the sides, or (pressed) shaded from the side
                // colour next to the outline into the body.
                const int fromSide = qMin(x, right - x); // 1 next to the outline
                static constexpr double kShade[] = {0.0, 1.0, 0.55, 0.25};
                if (fromSide < 4) {
                    const QColor plain = fromSide == 1 ? f.inner : f.lower;
                    const QColor shaded = mix(f.lower, f.lowerSide, kShade[fromSide]);
                    c = mix(plain, shaded, f.sideShade);
                } else {
                    c = f.lower;
                }
            }
            strip.setPixelColor(left + x, y, c);
        }
    }
    // Rounded corners: the corner pixel lies outside the outline, its two neighbours on the
    // outline are half-tones, and the diagonal pixel carries the outline round the bend.
    struct Corner {
        int x, y, dx, dy;
        QColor line;
    };
    const Corner corners[4] = {{0, 0, 1, 1, f.outlineTop},
                               {right, 0, -1, 1, f.outlineTop},
                               {0, bottom, 1, -1, f.outlineBottom},
                               {right, bottom, -1, -1, f.outlineBottom}};
    for (int i = 0; i < 4; ++i) {
        const Corner& k = corners[i];
        const QColor bg = f.corners[i];
        strip.setPixelColor(left + k.x, k.y, bg);
        strip.setPixelColor(left + k.x + k.dx, k.y, mix(k.line, bg, 0.45));
        strip.setPixelColor(left + k.x, k.y + k.dy, mix(f.outline, bg, 0.45));
        strip.setPixelColor(left + k.x + k.dx, k.y + k.dy, mix(f.outline, k.line, 0.5));
    }
}

QImage drawStrip(const std::array<Face, kCells>& faces) {
    QImage strip(kCellWidth * kCells, kCellHeight, QImage::Format_RGB888);
    for (int n = 0; n < kCells; ++n)
        drawCell(strip, n * kCellWidth, faces[n]);
    return strip;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/skins");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }

    const Face normal = normalFace();
    const Face pressed = pressedFace();
    const Face hot = hotFace();

    const QImage pc = drawStrip({normal, pressed, disabledFace(), hot, defaultFace()});
    const QImage moves = drawStrip(
        {withCorners(normal, kWhite), between(normal, hot, 0.25, QColor(0x7A, 0x8B, 0x97)),
         between(normal, hot, 0.50, QColor(0x63, 0x87, 0xA1)),
         between(normal, hot, 0.75, QColor(0x46, 0x81, 0xAD)), withCorners(hot, kWhite)});
    const QImage downs = drawStrip(
        {withCorners(pressed, kWhite), between(pressed, hot, 0.25, QColor(0x27, 0x56, 0x79)),
         between(pressed, hot, 0.50, QColor(0x2F, 0x65, 0x8E)),
         between(pressed, hot, 0.75, QColor(0x39, 0x78, 0xA8)), withCorners(hot, kWhite)});

    const struct {
        const char* name;
        const QImage& image;
    } outputs[] = {{"pc.png", pc}, {"moves.png", moves}, {"downs.png", downs}};
    for (const auto& out : outputs) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(out.name));
        if (!out.image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        QTextStream(stdout) << path << '\n';
    }
    return 0;
}
