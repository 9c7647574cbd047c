#pragma once

#include "gui/toolkit/Twips.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

class QFrame;
class QPlainTextEdit;
class QTimer;

// A label that lays its wrapped text out once and paints it from that picture afterwards,
// so that moving it costs no text layout at all.
class CastLabel : public QLabel {
    Q_OBJECT

public:
    explicit CastLabel(QWidget* parent = nullptr);
    // The height the wrapped text needs at the given width.
    int textHeight(int width) const;
    // How often the text has been laid out into its picture.
    int layouts() const { return m_layouts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString shownText() const;
    QPixmap m_face;
    QString m_faceText;
    int m_layouts = 0;
};

// The credits roll: white text rising over a black screen, again and again, to the credits
// tune, until a click or a key closes it.
class frmTitles : public QWidget {
    Q_OBJECT

public:
    explicit frmTitles(QWidget* owner);
    ~frmTitles() override;

    QFrame* fraCast = nullptr;
    QPlainTextEdit* Text1 = nullptr; // holds the credits text, never shown
    CastLabel* lblCast = nullptr;
    QTimer* tmrCast = nullptr;

    static constexpr int kTwipsPerPixel = Twips::kPerPixel;
    static constexpr int kStepTw = 7;
    static constexpr int kRestartTw = 200;

    // The credits, 42 lines each ended by CR LF.
    static QString creditsText();

    // Where the moving block is, in twips.
    int castTopTwips() const { return m_topTw; }
    int castHeightTwips() const { return m_heightTw; }
    int screenHeightTwips() const { return m_screenHeightTw; }

    void Form_Load();
    void tmrCast_Timer();
    void Form_Click();
    void lblCast_Click();
    void Form_KeyPress(int KeyAscii);
    void Form_Unload();

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeCast();

    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_pressed = false;
    int m_topTw = 0;
    int m_heightTw = 0;
    int m_screenHeightTw = 0;
};
