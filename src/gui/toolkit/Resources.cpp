/*
 * Pulls in the images resource block on the first call only.
 */
#include "gui/toolkit/Resources.h"

#include <QtGlobal>

void initVantrelicImages() {
    static bool done = false;
    // Later calls return here without registering it again.
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(images);
}
