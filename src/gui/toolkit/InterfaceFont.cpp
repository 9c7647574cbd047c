#include "gui/toolkit/InterfaceFont.h"

#include <QStringList>

QFont InterfaceFont() {
    QFont face;
    face.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    face.setPixelSize(11);
    // A stretch the face has no variant for is drawn by scaling it, the same on every
    // machine with these fonts.
    face.setStretch(90);
    return face;
}
