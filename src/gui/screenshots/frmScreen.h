#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
struct ScreenshotState;

// What the viewer steps through with the arrow keys: a list of screenshot files, one of
// them chosen. The manager window is one; the viewer is handed it, never looks for it.
class ShotList {
public:
    virtual ~ShotList() = default;
    // The chosen index (-1 when none), the count, and the file name at an index.
    virtual int ListIndex() const = 0;
    virtual int ListCount() const = 0;
    virtual QString List(int index) const = 0;
};

// The screenshot viewer: one picture at its natural size in a window without a title bar,
// sized to the picture and centred. Opened from the manager, the arrow keys step through
// the manager's list. A click on the picture, Space or Escape closes it.
class frmScreen : public QWidget {
    Q_OBJECT

public:
    // Shows state.ScreenShotPath; shots, when given, is the list the arrow keys step
    // through.
    frmScreen(QWidget* owner, ScreenshotState& state, const ShotList* shots = nullptr);

    // Creates the viewer over its owner for ScreenShotPath and shows it modally; the window
    // deletes itself when closed. When there is nothing to show, no window appears.
    static void Open(QWidget* owner, ScreenshotState& state, const ShotList* shots = nullptr);

    QLabel* Image1 = nullptr;

    // False when there is nothing to show (the file is missing, or holds no picture we can
    // read: that is reported); the window must then not be shown.
    bool Form_Load();
    // False for a key the viewer has no use for; it then goes on as unused.
    bool Form_KeyDown(int KeyCode, int Shift);
    void Image1_Click();
    void ShowNextShot();
    void ShowPrevShot();
    void GetSettingScreen();

    // Removes the title bar of a window while keeping its outer rectangle; the caption is
    // kept in the window's "Tag" property.
    static void HideTitleBar(QWidget* form);

    int shotIndex() const { return m_shotIndex; }
    int lastShot() const { return m_lastShot; }
    int extraWidth() const { return m_extraWidth; }
    int extraHeight() const { return m_extraHeight; }
    // The file whose picture is shown now.
    QString shownFile() const { return m_shownFile; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list this viewer steps through, or nothing when it was opened without one.
    const ShotList* manager() const { return m_shots; }
    void showPicture(const QImage& picture, const QString& file);
    void stepTo(int index);
    void setOuterSize(int width, int height);
    void moveOuterTo(int left, int top);

    ScreenshotState& m_state;
    const ShotList* m_shots = nullptr;
    qint16 m_shotIndex = 0;
    qint16 m_lastShot = 0;
    int m_extraWidth = 0;
    int m_extraHeight = 0;
    QString m_shownFile;
};
