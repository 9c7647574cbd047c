#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class VistaButton;

// The about box: logo, version, makers, four contact icons and a link that light up under
// the cursor, the button that rolls the credits, and two small games on the logo.
class frmAbout : public QWidget {
    Q_OBJECT

public:
    explicit frmAbout(QWidget* owner);
    ~frmAbout() override;

    QLabel* Image1 = nullptr; // the logo
    QLabel* Label1 = nullptr; // name and full version
    QLabel* Label2 = nullptr; // the author
    QLabel* Label3 = nullptr; // the programmers
    QLabel* bd = nullptr;     // the build date
    VistaButton* VistaButton1 = nullptr;
    QLabel* cmdWeb = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Image2 = nullptr; // mail
    QLabel* Label9 = nullptr;
    QLabel* Image3 = nullptr; // ICQ
    QLabel* Label10 = nullptr;
    QLabel* Image4 = nullptr; // forum
    QLabel* Label11 = nullptr;
    QLabel* Label8 = nullptr; // "Прислать пасхалку"
    QLabel* Label4 = nullptr; // years and makers
    QGroupBox* Frame1 = nullptr;
    QLabel* Label6 = nullptr; // the advertisement, out of view

    // The picture store: the hot (brighter) and normal pictures, never shown themselves.
    QLabel* Image5 = nullptr;  // forum, hot
    QLabel* Image6 = nullptr;  // mail, hot
    QLabel* Image7 = nullptr;  // web, hot
    QLabel* Image8 = nullptr;  // ICQ, hot
    QLabel* Image9 = nullptr;  // web
    QLabel* Image10 = nullptr; // mail
    QLabel* Image11 = nullptr; // ICQ
    QLabel* Image12 = nullptr; // forum
    QLabel* Image13 = nullptr; // logo, hot
    QLabel* Image14 = nullptr; // logo

    // Sizes in twips: the client width and the outer height the window takes at load.
    static constexpr int kClientWidthTw = 6735;
    static constexpr int kOuterHeightTw = 2790;
    static constexpr int kLogoStepTw = 250;
    static constexpr int kLogoTopTw = 120;

    // Where the logo stands now, in twips from the top of the window.
    int logoTopTwips() const { return m_logoTopTw; }
    // The developers' ICQ numbers as the clipboard receives them.
    static QString icqList();

    void Form_Load();
    void GetSettingAbout();
    void ResetHighlights();
    void Form_MouseMove();
    void cmdWeb_MouseMove();
    void Image2_MouseMove();
    void Image3_MouseMove();
    void Image4_MouseMove();
    void Image1_MouseMove();
    void Label4_MouseMove();
    void Label8_MouseMove();
    void Label8_MouseDown();
    void cmdWeb_Click();
    void Label4_Click();
    void Image2_Click();
    void Image3_Click();
    void Image4_Click();
    void Label8_Click();
    void Label6_Click();
    void VistaButton1_Click();
    void Image1_Click();
    void Image1_DblClick();

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    enum Spot { Web = 1, Logo = 2, Mail = 4, Icq = 8, Forum = 16, AddEgg = 32, Years = 64 };
    // Puts every spot not in `keep` back to its resting picture and colour.
    void resetExcept(int keep);
    void moveLogo(int deltaTw);

    bool m_loaded = false;
    int m_logoTopTw = kLogoTopTw;
    QWidget* m_pressedOn = nullptr;
};
