/*
 * Sets up one test's window environment: it installs the scripted dialogs and puts three
 * process-wide settings back at scope end.
 */
#include "support/TestEnv.h"

#include "base/platform/APIandFunc.h"
#include "gui/toolkit/WindowEffects.h"
#include "gui/toolkit/clsCommonDialog.h"

TestEnv::TestEnv()
    : m_dialogs([] { Dialogs::setService(nullptr); }),
      m_opacity([] { WindowEffects::setOpacityAvailable(std::nullopt); }),
      m_commonDialog([] { clsCommonDialog::resetInstance(); }) {
    // The dialogs member is declared before the Restore members, so it outlives the reset that
    // uninstalls it.
    Dialogs::setService(&dialogs);
}
