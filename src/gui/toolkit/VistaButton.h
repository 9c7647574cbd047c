#pragma once

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// The program's own push button: a face painted from bitmap skins, a glow that fades in when
// the cursor arrives and out when it leaves, a pressed face while the mouse button is held and
// a short release animation after a click. Hosts set Caption, Font, Enabled and State and
// handle Click.
class VistaButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(int State READ State WRITE setState)

public:
    explicit VistaButton(QWidget* parent = nullptr);

    QString Caption() const;
    void setCaption(const QString& caption);
    QFont Font() const;
    void setFont(const QFont& font);
    bool Enabled() const;
    void setEnabled(bool enabled);
    int State() const;
    void setState(int state);

    // Paints the resting face: the default or normal face, or the disabled one.
    void RefreshFace();

    // A click without the mouse (Enter, the accessibility "Press" action): the pressed face,
    // then the release animation and Click, as a mouse click shows them.
    void press();

    // One piece of a face: where it goes on the button and where it comes from in a cell
    // (cell-relative: add 18 * cell to x for the strip).
    struct Piece {
        QRect target;
        QRect source;
    };
    // The nine pieces for a button of w x h pixels, in the order they are painted.
    static QList<Piece> nineSlice(int w, int h);

    static constexpr int kCellWidth = 18;
    static constexpr int kCellHeight = 21;
    static constexpr int kCells = 5;

    // The face shown now, as last chosen: strip "pc", "moves" or "downs" and its cell.
    QString lastStrip() const;
    int lastCell() const { return m_cell; }

public slots:
    // Ticks of the animation timer and of the leave poll.
    void MoveIn_Timer();
    void Timer1_Timer();

signals:
    void Click();
    void KeyDown(int KeyCode, int Shift);
    void KeyPress(int KeyAscii);
    void KeyUp(int KeyCode, int Shift);
    void MouseOut();
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);

protected:
    // Where the cursor is, in this button's coordinates; the leave poll asks here.
    virtual QPoint cursorPosition() const;

    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    enum class Strip { pc, moves, downs };

    void DrawFace(int cell);
    void showCell(Strip strip, int cell);
    void UserControl_Resize();
    void applyCaptionColour();
    void setLabelText(const QString& text);
    void pressFace();
    void releaseFace();

    // Shared by the button and its caption label; (x, y) in the receiver's own coordinates.
    void onMouseDown(QWidget* source, QMouseEvent* e);
    void onMouseMove(QMouseEvent* e);
    void onMouseUp(QWidget* source, QMouseEvent* e);

    QLabel* lbl;
    QTimer* MoveIn;
    QTimer* Timer1;
    QPixmap m_strips[3];

    Strip m_strip = Strip::pc;
    int m_cell = 0;

    short frameIndex = 0;
    bool forward = true;
    bool releasing = false;
    bool hovering = false;
    short faceIndex = 0;
    int m_state = 0;

    bool m_captionSet = false;      // until then the caption follows the object name
    QWidget* m_pressedOn = nullptr; // where a left press began, for Click
    bool m_spaceDown = false;       // Space held: released, it clicks
    bool m_focusFrame = false;      // the focus came from the keyboard or code: the frame shows
};
