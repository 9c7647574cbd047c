/*
 * Builds a fixed-size settings dialog whose check boxes, language combo, transparency slider and
 * number box each write their INI key as soon as their value changes. Some changes are also passed
 * to the owner window through the optional callbacks in OwnerEffects. Form_Load runs once, on the
 * first show: GetSettingOptions sets the controls from the INI, then the language, taskkill and
 * adds values are read. Handlers fire only on a real change, so loadFlag and GetSettingOptions
 * call the handler themselves when the control stays put but the stored text differs from its
 * canonical form. The slider and the number box keep each other in step.
 */
#include "gui/windows/frmOptions.h"

#include "base/platform/APIandFunc.h"
#include "base/platform/GlobalMain.h"
#include "base/settings/INI.h"
#include "gui/toolkit/InterfaceFont.h"
#include "gui/toolkit/LanguageWindows.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/WindowEffects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// kSlangItem is the list text and kSlang the stored Lang value; Form_Load and Combo1_Click map
// between them.
const QString kRussian = QStringLiteral("Русский");
const QString kSlangItem = QStringLiteral("Русский_падонак");
const QString kSlang = QStringLiteral("падонак");

// The canonical text of a stored flag; loadFlag compares the stored text with it to decide whether
// a rewrite is needed.
QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

frmOptions::frmOptions(QWidget* owner, OwnerEffects effects)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_owner(std::move(effects)) {
    setObjectName(QStringLiteral("frmOptions"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Настройка программы"));
    setFixedSize(354, 179);
    // The same compact face as the main window, so the long check box fits its row.
    setFont(InterfaceFont());

    Label1 = new QLabel(QStringLiteral("Уровень прозрачности (125-255):"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 16, 289, 17);

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(8, 32, 289, 17);
    // The range 125 to 255 matches Label1's caption, GetSettingOptions's clamp and Text1_Change's
    // check; a page step of 1 makes the page keys move one unit too.
    HScroll1->setRange(125, 255);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    // The right arrow key raises the level, as on any horizontal scroll bar.
    HScroll1->setInvertedControls(false);
    // Set before the signals are connected, so this starting value writes nothing.
    HScroll1->setValue(125);
    // A control of the dialog like the others: Tab reaches it and the keys move it.
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    HScroll1->installEventFilter(this);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(304, 32, 41, 19);

    auto makeCheck = [this](const char* name, const QString& text, QRect geometry) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(geometry);
        return box;
    };
    chkRunsCount =
        makeCheck("chkRunsCount", QStringLiteral("Показывать счётчик запусков"), {8, 56, 289, 17});
    chkSplash = makeCheck("chkSplash", QStringLiteral("Показывать заставку"), {8, 80, 152, 17});
    Check1 = makeCheck("Check1", QStringLiteral("Убрать рекламу при запуске."), {160, 80, 186, 17});
    chkOnTop = makeCheck("chkOnTop", QStringLiteral("Поверх всех окон"), {8, 104, 289, 17});
    Taskkill_c =
        makeCheck("Taskkill_c", QStringLiteral("Выход через taskkill (если вылетает ошибка)"),
                  {8, 128, 338, 17});

    Label2 = new QLabel(QStringLiteral("Язык"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 152, 41, 17);
    // The language row stays hidden unless Form_Load finds the slang value stored.
    Label2->setVisible(false);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(56, 152, 145, 21);
    Combo1->setEditable(false);
    Combo1->addItems({kRussian, kSlangItem});
    // Starting with no selection makes the selection Form_Load sets a real change, so Combo1_Click
    // writes Lang and applies the language.
    Combo1->setCurrentIndex(-1);
    Combo1->setVisible(false);

    VistaButton3 = new VistaButton(this);
    VistaButton3->setObjectName(QStringLiteral("VistaButton3"));
    VistaButton3->setCaption(QStringLiteral("OK"));
    VistaButton3->setGeometry(256, 144, 89, 25);

    // Each handler runs for changes made from code too, and only when the value changes.
    connect(Check1, &QCheckBox::toggled, this, &frmOptions::Check1_Click);
    connect(Taskkill_c, &QCheckBox::toggled, this, &frmOptions::Taskkill_c_Click);
    connect(chkSplash, &QCheckBox::toggled, this, &frmOptions::chkSplash_Click);
    connect(chkRunsCount, &QCheckBox::toggled, this, &frmOptions::chkRunsCount_Click);
    connect(chkOnTop, &QCheckBox::toggled, this, &frmOptions::chkOnTop_Click);
    connect(Combo1, &QComboBox::currentIndexChanged, this, &frmOptions::Combo1_Click);
    connect(HScroll1, &QScrollBar::valueChanged, this, &frmOptions::HScroll1_Change);
    connect(Text1, &QLineEdit::textChanged, this, &frmOptions::Text1_Change);
    connect(VistaButton3, &VistaButton::Click, this, &frmOptions::VistaButton3_Click);

    // The label names the slider and the number box beside it for screen readers.
    Label1->setBuddy(HScroll1);
    Text1->setAccessibleName(QStringLiteral("Уровень прозрачности"));
    Label2->setBuddy(Combo1);
}

frmOptions::~frmOptions() = default;

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched != HScroll1 || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The keys of a horizontal scroll bar: up and left lower the level, down and right raise
    // it, a page key moves a page (Qt's own scroll bar would raise it with Up and Page Up).
    const auto* key = static_cast<QKeyEvent*>(event);
    // With Ctrl, Alt or Meta held, the filter returns false and the scroll bar handles the key
    // itself.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        action = QAbstractSlider::SliderToMaximum;
        break;
    default:
        // Any other key, Tab for one, goes on untouched, so focus movement still works.
        return false;
    }
    // triggerAction changes the value, so valueChanged runs HScroll1_Change, which writes and
    // applies the level just as a mouse change would.
    HScroll1->triggerAction(action);
    return true;
}

void frmOptions::setVisible(bool visible) {
    if (visible && !m_loaded)
        Form_Load();
    QWidget::setVisible(visible);
}

void frmOptions::Form_Load() {
    m_loaded = true;
    GetSettingOptions();

    const QString lang = ReadIni(QStringLiteral("Lang"), QString());
    // An empty or Russian Lang selects Russian; any other value except the slang one leaves the
    // combo with no selection.
    if (lang.isEmpty() || lang == kRussian)
        Combo1->setCurrentIndex(Combo1->findText(kRussian));
    if (lang == kSlang) {
        Combo1->setCurrentIndex(Combo1->findText(kSlangItem));
        Combo1->setVisible(true);
        Label2->setVisible(true);
    }

    const QString taskkill = ReadIni(QStringLiteral("taskkill"), QString());
    // taskkill reads as off unless it is exactly "1". The box starts unchecked, so this
    // setChecked(false) never fires the handler and writes nothing; "adds" likewise only ever
    // checks its box.
    if (taskkill == QLatin1String("0") || taskkill.isEmpty())
        Taskkill_c->setChecked(false);
    if (ReadIni(QStringLiteral("adds"), QString()) == QLatin1String("1"))
        Check1->setChecked(true);
    if (taskkill == QLatin1String("1"))
        Taskkill_c->setChecked(true);

    // Where windows cannot be translucent the slider is of no use, moved or not.
    disableOpacityWhereUnavailable();
    GlobalMain::ApplyLanguage();
}

void frmOptions::GetSettingOptions() {
    ApplyWindowSettings(this);

    loadFlag(chkSplash, QStringLiteral("SplashScreen"), QStringLiteral("1"), true,
             &frmOptions::chkSplash_Click);
    loadFlag(chkRunsCount, QStringLiteral("ShowRun"), QStringLiteral("1"), true,
             &frmOptions::chkRunsCount_Click);
    loadFlag(chkOnTop, QStringLiteral("OnTop"), QStringLiteral("0"), false,
             &frmOptions::chkOnTop_Click);

    // The level every window applies: a stored value out of range or without a number shows
    // as the level the windows really take, and is stored as shown.
    const int level = std::clamp(TransparencyLevel(), 125, 255);
    const QString stored = ReadIni(QStringLiteral("TraspLevel"), QStringLiteral("255"));
    // If setValue leaves the slider where it was, valueChanged stays silent and the handler is
    // called by hand. For example, with the slider still at 125 and a level of 125 read from
    // stored text other than "125", the slider does not move and HScroll1_Scroll rewrites "125".
    const int before = HScroll1->value();
    HScroll1->setValue(level);
    if (HScroll1->value() == before && stored != QString::number(level))
        HScroll1_Scroll();
    // Text1 is set here too, because when no handler ran it would otherwise stay empty.
    Text1->setText(QString::number(HScroll1->value()));
}

// dialogDefault is the text read when the key is missing; readersDefault is what ToFlag gives when
// that text is not a flag. For example, a missing SplashScreen reads "1", the unchecked box
// becomes checked and chkSplash_Click writes "1". A missing OnTop reads "0", the box stays
// unchecked, "0" equals flagText(false), and nothing is written.
void frmOptions::loadFlag(QCheckBox* box, const QString& key, const QString& dialogDefault,
                          bool readersDefault, void (frmOptions::*handler)()) {
    const QString stored = ReadIni(key, dialogDefault);
    const bool on = INI::ToFlag(stored, readersDefault);
    const bool before = box->isChecked();
    box->setChecked(on);
    if (box->isChecked() == before && stored != flagText(on))
        (this->*handler)();
}

void frmOptions::Check1_Click() {
    WriteIni(QStringLiteral("adds"), flagText(Check1->isChecked()));
}

void frmOptions::Taskkill_c_Click() {
    WriteIni(QStringLiteral("taskkill"), flagText(Taskkill_c->isChecked()));
}

void frmOptions::chkSplash_Click() {
    WriteIni(QStringLiteral("SplashScreen"), flagText(chkSplash->isChecked()));
}

void frmOptions::chkRunsCount_Click() {
    const bool on = chkRunsCount->isChecked();
    WriteIni(QStringLiteral("ShowRun"), flagText(on));
    // The owner callbacks are optional; an empty one is skipped.
    if (m_owner.setRunCounterVisible)
        m_owner.setRunCounterVisible(on);
}

void frmOptions::chkOnTop_Click() {
    const bool on = chkOnTop->isChecked();
    WriteIni(QStringLiteral("OnTop"), flagText(on));
    // The dialog takes the topmost state itself as well as passing it on, so it is not hidden
    // behind a topmost owner.
    if (on)
        SetTopmost(this);
    else
        SetNotTopmost(this);
    if (m_owner.setTopmost)
        m_owner.setTopmost(on);
}

void frmOptions::Combo1_Click() {
    // An index of -1 gives empty text, which falls to the return without writing.
    const QString item = Combo1->currentText();
    if (item == kRussian)
        WriteIni(QStringLiteral("Lang"), kRussian);
    else if (item == kSlangItem)
        WriteIni(QStringLiteral("Lang"), kSlang);
    else
        return;
    GlobalMain::ApplyLanguage();
}

void frmOptions::HScroll1_Change() {
    // Mouse, keys, Text1_Change and setValue from code all arrive here through valueChanged.
    HScroll1_Scroll();
}

void frmOptions::HScroll1_Scroll() {
    const QString text = QString::number(HScroll1->value());
    // Text1 is set only when it differs, and Text1_Change's setValue to an equal value emits
    // nothing, so the two handlers do not loop.
    if (Text1->text() != text)
        Text1->setText(text);
    WriteIni(QStringLiteral("TraspLevel"), Text1->text());
    // The level is read back from Text1, which now holds the slider's number.
    const int level = INI::ToInt16(Text1->text());
    SetTransparency(this, level);
    if (m_owner.setTransparency)
        m_owner.setTransparency(level);
    // This is checked after each change as well, so the controls end up disabled wherever
    // translucency is unavailable.
    disableOpacityWhereUnavailable();
}

void frmOptions::Text1_Change() {
    // Only a number the slider can take moves it; anything else waits for more typing.
    const double value = std::nearbyint(INI::ToNumber(Text1->text()));
    if (!std::isfinite(value) || value < 125 || value > 255)
        return;
    HScroll1->setValue(static_cast<int>(value));
}

void frmOptions::VistaButton3_Click() {
    // WA_DeleteOnClose makes closing also delete the dialog; every setting was already written as
    // it changed, so there is nothing left to save.
    close();
}

// This only ever disables the two controls; nothing here enables them again.
void frmOptions::disableOpacityWhereUnavailable() {
    if (WindowEffects::opacityAvailable())
        return;
    HScroll1->setEnabled(false);
    Text1->setEnabled(false);
}
