#pragma once

#include <QString>

class QFileDevice;

// The system's reason for a local failure, as the user reads it: the common ones in
// Russian, any other in the system's own words.
QString systemErrorText(int errnum);
// The reason a file reported (QFileDevice::errorString()), put the same way.
QString fileErrorText(const QFileDevice& file);
