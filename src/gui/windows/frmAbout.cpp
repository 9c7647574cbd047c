#include "gui/windows/frmAbout.h"

#include "base/platform/APIandFunc.h"
#include "base/platform/GlobalMain.h"
#include "base/platform/Links.h"
#include "gui/toolkit/Accessibility.h"
#include "gui/toolkit/Dialogs.h"
#include "gui/toolkit/LanguageWindows.h"
#include "gui/toolkit/Twips.h"
#include "gui/toolkit/VistaButton.h"
#include "gui/toolkit/WindowEffects.h"
#include "gui/windows/frmTitles.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

static void initAboutPictures() {
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(about);
}

namespace {

// A tool window's caption and borders take 26 pixels of its outer height; the rest is the
// client area, which ends just above the advertisement frame.
constexpr int kToolFramePx = 26;

const QColor kBackColor(240, 238, 224);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kNavy(0, 0, 128);

const QString kAuthorMail = QStringLiteral("mailto:author@vantrelic.example.org");

int px(int twips) {
    return Twips::pxRounded(twips);
}

QRect twips(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

void setTextColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

QFont arial() {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(11);
    return f;
}

QString spaces(int n) {
    return QString(n, QLatin1Char(' '));
}

// A caption under an icon. Its text begins with blanks that push the word onto the second
// line: the old labels broke lines at any run of blanks, leading ones too, and dropped the
// blanks at a break. Qt keeps leading blanks on the first line, so these captions break
// their lines themselves. Lines are centred; those that do not fit the box are not shown.
class IconCaption : public QLabel {
public:
    using QLabel::QLabel;

    static QStringList breakLines(const QString& text, const QFontMetrics& fm, int width) {
        static const QRegularExpression pieces(QStringLiteral("\\s+|\\S+"));
        QStringList lines;
        QString line;
        auto it = pieces.globalMatch(text);
        while (it.hasNext()) {
            const QString piece = it.next().captured();
            const bool blank = piece.at(0).isSpace();
            if (line.isEmpty() || fm.horizontalAdvance(line + piece) <= width) {
                line += piece;
                continue;
            }
            lines << line;
            line = blank ? QString() : piece;
        }
        if (!line.isEmpty())
            lines << line;
        return lines;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm = fontMetrics();
        int y = 0;
        for (const QString& line : breakLines(text(), fm, width())) {
            // A line whose letters do not reach their baseline inside the box is left out
            // rather than shown as a sliver.
            if (y + fm.ascent() > height())
                break;
            const QString shown = line.trimmed();
            p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, shown);
            y += fm.lineSpacing();
        }
    }
};

} // namespace

frmAbout::frmAbout(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    initAboutPictures();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackColor);
    setPalette(pal);
    QFont face;
    face.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans")});
    face.setPixelSize(11);
    setFont(face);
    setMouseTracking(true);
    setFixedSize(px(kClientWidthTw), px(kOuterHeightTw) - kToolFramePx);

    auto label = [this](const char* name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Text runs on at word breaks within the label's box; what falls outside is cut.
        l->setWordWrap(true);
        return l;
    };
    auto picture = [this](const char* name, const QString& file, QRect geometry) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        l->setPixmap(QPixmap(QStringLiteral(":/about/") + file));
        return l;
    };

    Image1 = picture("Image1", QStringLiteral("logo.png"), twips(120, 120, 1695, 1815));
    Label1 = label("Label1", QStringLiteral("Vantrelic 4.X"), twips(1800, 120, 2415, 255));
    Label2 =
        label("Label2", QStringLiteral("Автор: Кузьма Яйцеведов"), twips(1800, 360, 3255, 375));
    Label3 = label("Label3", QStringLiteral("Программисты: Скорлупкин, Желток"),
                   twips(1800, 600, 3255, 375));
    bd = label("bd", QStringLiteral("Сборка от 14 декабря 2008"), twips(4200, 120, 2535, 255));

    VistaButton1 = new VistaButton(this);
    VistaButton1->setObjectName(QStringLiteral("VistaButton1"));
    VistaButton1->setCaption(QStringLiteral("Команда Vantrelic"));
    VistaButton1->setGeometry(twips(4800, 480, 1815, 375));

    cmdWeb = picture("cmdWeb", QStringLiteral("web.png"), twips(1845, 1080, 705, 525));
    cmdWeb->setToolTip(QStringLiteral("Сайт программы в интернете"));
    auto caption = [this](const char* name, const QString& text, QRect geometry) {
        auto* l = new IconCaption(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        l->setFont(arial());
        return l;
    };
    Label5 = caption("Label5",
                     spaces(17) + QStringLiteral("Сайт") + spaces(19) + QStringLiteral("ICQ") +
                         spaces(11) + QStringLiteral("Форум"),
                     twips(1905, 1620, 630, 450));
    Image2 = picture("Image2", QStringLiteral("mail.png"), twips(2685, 1035, 750, 750));
    Image2->setToolTip(QStringLiteral("Написать письмо автору"));
    Label9 = caption("Label9", spaces(11) + QStringLiteral("Почта"), twips(2680, 1620, 615, 375));
    Image3 = picture("Image3", QStringLiteral("icq.png"), twips(3495, 1080, 765, 645));
    Image3->setToolTip(QStringLiteral("Скопировать номера ICQ в буфер обмена"));
    Label10 = caption("Label10", spaces(7) + QStringLiteral("ICQ"), twips(3600, 1620, 495, 495));
    Image4 = picture("Image4", QStringLiteral("forum.png"), twips(4395, 1080, 780, 645));
    Image4->setToolTip(QStringLiteral("Форум программы"));
    Label11 = caption("Label11", spaces(5) + QStringLiteral("Форум"), twips(4440, 1620, 615, 495));

    Label8 = label("Label8", QStringLiteral("Прислать пасхалку"), twips(5520, 1080, 975, 375));
    Label8->setCursor(Qt::PointingHandCursor);
    Label4 = label("Label4", QStringLiteral("2005-2008 команда Vantrelic"),
                   twips(5400, 1800, 1335, 495));
    // Bold, a size smaller than the rest, so that the makers' name fits its line as it did
    // in the narrower face the window was drawn for.
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(10);
    Label4->setFont(bold);

    Frame1 = new QGroupBox(QStringLiteral("Реклама:"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(120, 2400, 6495, 975));
    Label6 = new QLabel(QStringLiteral("Посетите сайт нашего партнёра: там тоже много секретов!"),
                        Frame1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(8, 18, Frame1->width() - 16, 40);
    Label6->setWordWrap(true);
    Label6->setCursor(Qt::PointingHandCursor);

    // The picture store, below the visible area.
    struct Stored {
        QLabel** control;
        const char* name;
        const char* file;
    } store[] = {{&Image5, "Image5", "forum_hot.png"},  {&Image6, "Image6", "mail_hot.png"},
                 {&Image7, "Image7", "web_hot.png"},    {&Image8, "Image8", "icq_hot.png"},
                 {&Image9, "Image9", "web.png"},        {&Image10, "Image10", "mail.png"},
                 {&Image11, "Image11", "icq.png"},      {&Image12, "Image12", "forum.png"},
                 {&Image13, "Image13", "logo_hot.png"}, {&Image14, "Image14", "logo.png"}};
    int x = 0;
    for (const Stored& s : store) {
        QLabel* l = picture(s.name, QString::fromLatin1(s.file), QRect(x, 240, 0, 0));
        l->resize(l->pixmap().size());
        l->setVisible(false);
        x += l->width();
        *s.control = l;
    }
    // The shown pictures are copies out of the store, so the store decides what "lit" is.
    cmdWeb->setPixmap(Image9->pixmap());
    Image1->setPixmap(Image14->pixmap());
    Image2->setPixmap(Image10->pixmap());
    Image3->setPixmap(Image11->pixmap());
    Image4->setPixmap(Image12->pixmap());
    ResetHighlights();

    // Every label reports its mouse moves to the window, so a move over one never counts as
    // a move over the background behind it.
    for (QLabel* l : {Image1, Label1, Label2, Label3, bd, cmdWeb, Label5, Image2, Label9, Image3,
                      Label10, Image4, Label11, Label8, Label4, Label6}) {
        l->setMouseTracking(true);
        l->installEventFilter(this);
    }
    connect(VistaButton1, &VistaButton::MouseMove, this, [this] { Form_MouseMove(); });
    connect(VistaButton1, &VistaButton::Click, this, &frmAbout::VistaButton1_Click);

    // The icons and links are controls for the keyboard and screen readers too; the captions
    // under the icons read without the blanks that place them.
    Image1->setAccessibleName(QStringLiteral("Vantrelic"));
    Accessibility::makePressable(cmdWeb, cmdWeb->toolTip());
    Accessibility::makePressable(Image2, Image2->toolTip());
    Accessibility::makePressable(Image3, Image3->toolTip(), QAccessible::Button);
    Accessibility::makePressable(Image4, Image4->toolTip());
    for (QLabel* l : {Label8, Label4, Label6})
        Accessibility::makePressable(l);
    Label5->setAccessibleName(QStringLiteral("Сайт")); // the rest of its text is cut off
    for (QLabel* l : {Label9, Label10, Label11})
        l->setAccessibleName(l->text().simplified());
    Accessibility::setTabOrder(
        {VistaButton1, cmdWeb, Image2, Image3, Image4, Label8, Label4, Label6});
}

frmAbout::~frmAbout() = default;

void frmAbout::setVisible(bool visible) {
    if (visible && !m_loaded)
        Form_Load();
    QWidget::setVisible(visible);
}

void frmAbout::Form_Load() {
    m_loaded = true;
    GetSettingAbout();
    const GlobalMain::State& st = GlobalMain::state();
    Label1->setText(QStringLiteral("Vantrelic ") + st.AppVersionFull);
    setWindowTitle(QStringLiteral("Vantrelic ") + st.AppVersion);
    if (QScreen* s = screen()) {
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    GlobalMain::ApplyLanguage();
}

void frmAbout::GetSettingAbout() {
    ApplyWindowSettings(this);
}

// ---- highlights ----

void frmAbout::ResetHighlights() {
    resetExcept(0);
}

void frmAbout::resetExcept(int keep) {
    if (!(keep & Web))
        cmdWeb->setPixmap(Image9->pixmap());
    if (!(keep & Logo))
        Image1->setPixmap(Image14->pixmap());
    if (!(keep & Mail))
        Image2->setPixmap(Image10->pixmap());
    if (!(keep & Icq))
        Image3->setPixmap(Image11->pixmap());
    if (!(keep & Forum))
        Image4->setPixmap(Image12->pixmap());
    if (!(keep & AddEgg))
        setTextColor(Label8, kRed);
    if (!(keep & Years))
        setTextColor(Label4, kNavy);
    if (!(keep & Web))
        setTextColor(Label5, Qt::black);
    if (!(keep & Mail))
        setTextColor(Label9, Qt::black);
    if (!(keep & Icq))
        setTextColor(Label10, Qt::black);
    if (!(keep & Forum))
        setTextColor(Label11, Qt::black);
}

void frmAbout::Form_MouseMove() {
    ResetHighlights();
}

void frmAbout::cmdWeb_MouseMove() {
    cmdWeb->setPixmap(Image7->pixmap());
    setTextColor(Label5, Qt::white);
    resetExcept(Web);
}

void frmAbout::Image4_MouseMove() {
    Image4->setPixmap(Image5->pixmap());
    setTextColor(Label11, Qt::white);
    resetExcept(Forum);
}

void frmAbout::Label4_MouseMove() {
    setTextColor(Label4, Qt::white);
    resetExcept(Years);
}

void frmAbout::Label8_MouseMove() {
    setTextColor(Label8, kGreen);
    resetExcept(AddEgg);
}

// These three light their own spot and leave the others as they are.
void frmAbout::Image2_MouseMove() {
    Image2->setPixmap(Image6->pixmap());
    setTextColor(Label9, Qt::white);
}

void frmAbout::Image3_MouseMove() {
    Image3->setPixmap(Image8->pixmap());
    setTextColor(Label10, Qt::white);
}

void frmAbout::Image1_MouseMove() {
    Image1->setPixmap(Image13->pixmap());
}

void frmAbout::Label8_MouseDown() {
    setTextColor(Label8, kGreen);
}

void frmAbout::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    Form_MouseMove();
}

// ---- clicks ----

void frmAbout::cmdWeb_Click() {
    OpenLink(Links::ProjectSite, 2, this);
}

void frmAbout::Label4_Click() {
    OpenLink(Links::ProjectSite + QLatin1Char('/'), 2, this);
}

void frmAbout::Image2_Click() {
    OpenLink(kAuthorMail, 2, this);
}

QString frmAbout::icqList() {
    return QStringLiteral("ICQ\r\n"
                          "Яйцеведов: 100200301\r\n"
                          "Скорлупкин: 100200302\r\n"
                          "Желток: 100200303");
}

void frmAbout::Image3_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(icqList());
}

void frmAbout::Image4_Click() {
    OpenLink(Links::ProjectForum, 2, this);
}

void frmAbout::Label8_Click() {
    OpenLink(Links::ProjectForum + QStringLiteral("/post.php?action=reply&forum=17&topic=13"), 2,
             this);
}

void frmAbout::Label6_Click() {
    OpenLink(Links::PartnerSite, 2, this);
}

void frmAbout::VistaButton1_Click() {
    ShowModal(new frmTitles(this));
}

// ---- the logo games ----

void frmAbout::moveLogo(int deltaTw) {
    m_logoTopTw += deltaTw;
    Image1->move(Image1->x(), px(m_logoTopTw));
}

void frmAbout::Image1_Click() {
    // Five clicks raise the logo, five bring it back; after that it only twitches in place.
    GlobalMain::State& st = GlobalMain::state();
    ++st.AboutLogoClicks;
    if (st.AboutLogoClicks > 5) {
        moveLogo(kLogoStepTw);
        ++st.AboutLogoReturns;
        if (st.AboutLogoReturns > 5)
            moveLogo(-kLogoStepTw);
    } else {
        moveLogo(-kLogoStepTw);
    }
}

void frmAbout::Image1_DblClick() {
    const QChar cr(13);
    MsgBox(QStringLiteral("Кузьма Яйцеведов писал эту программу под музыку:") + cr +
               QStringLiteral("оркестр «Тихий омлет» - «Скорлупа»") + cr +
               QStringLiteral("квартет «Ночной желток» - «Пасха на Марсе»") + cr +
               QStringLiteral("Спасибо им за вдохновение!"),
           Dialogs::Icon::None, Dialogs::Buttons::Ok, GlobalMain::kAppTitle, this);
    MsgBox(QStringLiteral("Скорлупкин писал код под музыку:") + cr +
               QStringLiteral("группа «Глазунья» - «Сковородка-блюз»") + cr +
               QStringLiteral("дуэт «Крашенки» - «Восьмибитный рассвет»") + cr +
               QStringLiteral("Без них ничего бы не вышло!"),
           Dialogs::Icon::None, Dialogs::Buttons::Ok, GlobalMain::kAppTitle, this);
    for (const char* count : {"3", "2", "1", "0"})
        MsgBox(QString::fromLatin1(count), Dialogs::Icon::None, Dialogs::Buttons::Ok,
               GlobalMain::kAppTitle, this);
    close();
}

// ---- mouse routing ----

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        if (w == cmdWeb || w == Label5)
            cmdWeb_MouseMove();
        else if (w == Image4 || w == Label11)
            Image4_MouseMove();
        else if (w == Image2 || w == Label9)
            Image2_MouseMove();
        else if (w == Image3 || w == Label10)
            Image3_MouseMove();
        else if (w == Image1)
            Image1_MouseMove();
        else if (w == Label4)
            Label4_MouseMove();
        else if (w == Label8)
            Label8_MouseMove();
        else if (w == Label2 || w == Label3)
            Form_MouseMove();
        // Any other label has nothing to do on a move, and the background behind it
        // does not get the move either.
        return true;
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        m_pressedOn = me->button() == Qt::LeftButton ? w : nullptr;
        if (w == Label1)
            Form_MouseMove();
        else if (w == Label8)
            Label8_MouseDown();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // The second press of a double click: the logo has its own game, the rest take it
        // as a press.
        if (w == Image1) {
            m_pressedOn = nullptr;
            Image1_DblClick();
            return true;
        }
        m_pressedOn = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ? w : nullptr;
        if (w == Label1)
            Form_MouseMove();
        else if (w == Label8)
            Label8_MouseDown();
        return true;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (w == Label8)
            Label8_MouseDown();
        const bool click = me->button() == Qt::LeftButton && m_pressedOn == w &&
                           w->rect().contains(me->position().toPoint());
        m_pressedOn = nullptr;
        if (!click)
            return true;
        if (w == cmdWeb || w == Label5)
            cmdWeb_Click();
        else if (w == Label4)
            Label4_Click();
        else if (w == Image2 || w == Label9)
            Image2_Click();
        else if (w == Image3 || w == Label10)
            Image3_Click();
        else if (w == Image4 || w == Label11)
            Image4_Click();
        else if (w == Label8)
            Label8_Click();
        else if (w == Label6)
            Label6_Click();
        else if (w == Image1)
            Image1_Click();
        return true;
    }
    default:
        return false;
    }
}
