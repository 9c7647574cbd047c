#include "gui/toolkit/InterfaceStyle.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>

#include <algorithm>
#include <cmath>

namespace {

// Fewer rows than the painter hands out to its threads.
constexpr int kBandRows = 64;

class InterfaceStyle : public QProxyStyle {
public:
    InterfaceStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const QRect whole = option->rect;
        const QPaintDevice* device = painter->device();
        const QTransform& t = painter->transform();
        const bool wholePixels = t.type() <= QTransform::TxTranslate &&
                                 t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
        if (control != CC_ScrollBar || whole.height() <= kBandRows || !device ||
            device->devicePixelRatio() != 1 || !wholePixels) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Each band is drawn whole into a picture of its own, then set in place: the style's
        // own clipping stays inside the band, and no fill is tall enough to be shared out.
        const QRect dirty =
            painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect() : whole;
        for (int top = whole.top(); top <= whole.bottom(); top += kBandRows) {
            const QRect band(whole.left(), top, whole.width(),
                             std::min(kBandRows, whole.bottom() + 1 - top));
            if (!band.intersects(dirty))
                continue;
            QImage picture(band.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            {
                QPainter p(&picture);
                p.setRenderHints(painter->renderHints());
                p.setFont(painter->font());
                p.setLayoutDirection(painter->layoutDirection());
                p.translate(-band.topLeft());
                QProxyStyle::drawComplexControl(control, option, &p, widget);
            }
            painter->drawImage(band.topLeft(), picture);
        }
    }
};

} // namespace

QStyle* CreateInterfaceStyle() {
    return new InterfaceStyle;
}
