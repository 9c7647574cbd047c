#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// The picture behind the small tool window's secret word: a borderless window with a grey
// drawing and a word about the licence. A click anywhere on it closes it.
class frmHiddenPicture : public QWidget {
    Q_OBJECT

public:
    explicit frmHiddenPicture(QWidget* owner = nullptr);
    ~frmHiddenPicture() override;

    // Brings up the program's one picture window, opening it when it is not open.
    static frmHiddenPicture* showFor(QWidget* owner);

    QLabel* Label1 = nullptr;
    // The drawing, painted from the top-left corner of the window.
    const QPixmap& picture() const { return m_picture; }

    void Form_Click();
    void Label1_Click();

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPixmap m_picture;
    bool m_loaded = false;
};
