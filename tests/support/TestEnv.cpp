#include "support/TestEnv.h"

#include "app/APIandFunc.h"
#include "ui/clsCommonDialog.h"

TestEnv::TestEnv()
    : m_dialogs([] { Dialogs::setService(nullptr); }),
      m_opacity([] { WindowEffects::setOpacityAvailable(std::nullopt); }),
      m_commonDialog([] { clsCommonDialog::resetInstance(); }) {
    Dialogs::setService(&dialogs);
}
