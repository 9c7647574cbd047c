#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The start-up picture: opens at nothing in the middle of the screen, grows until the whole
// logo shows, and a moment later closes and says so (handedOver), for start-up to open the
// main window. A click skips the wait.
class frmLogo : public QWidget {
    Q_OBJECT

public:
    explicit frmLogo(QWidget* parent = nullptr);
    ~frmLogo() override;

    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr; // growth, every 10 ms from load
    QTimer* Timer2 = nullptr; // the pause at full size, 100 ms

    // The full size in twips, and one step of growth.
    static constexpr int kTargetWidthTw = 6000;
    static constexpr int kTargetHeightTw = 3000;
    static constexpr int kStepWidthTw = 250;
    static constexpr int kStepHeightTw = 150;

    int widthTwips() const { return m_widthTw; }
    int heightTwips() const { return m_heightTw; }

    void Form_Load();
    void GetSettingLogo();
    void Timer1_Timer();
    void Timer2_Timer();
    void Image1_Click();

    void setVisible(bool visible) override;

signals:
    // The splash has closed; sent once.
    void handedOver();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySize();
    void handOver();

    int m_widthTw = 0;
    int m_heightTw = 0;
    bool m_loaded = false;
    bool m_handedOver = false;
};
