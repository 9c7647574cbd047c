#pragma once

#include "gui/screenshots/frmScreen.h"

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class VistaButton;
struct ScreenshotState;

// The screenshot manager: the selected entry's screenshot files by name, shown one at a time
// in the viewer or deleted after a question. The viewer steps through this window's list
// while it is open over it.
class frmSelectScreenShot : public QWidget, public ShotList {
    Q_OBJECT

public:
    frmSelectScreenShot(QWidget* owner, ScreenshotState& state);

    // Creates the window over its owner, loads it and shows it modally; the window deletes
    // itself when closed.
    static void Open(QWidget* owner, ScreenshotState& state);

    QLabel* Label1 = nullptr;
    QListWidget* File1 = nullptr;
    VistaButton* VistaButton1 = nullptr; // "Просмотр"
    VistaButton* VistaButton2 = nullptr; // "Удалить"

    // File1's folder, and the entry whose files it lists (every file whose name begins with
    // the entry's name, taken literally).
    QString File1Path;
    QString File1Entry;

    void Form_Load();
    void VistaButton1_Click();
    void VistaButton2_Click();
    void File1_DblClick();
    void File1_KeyPress(int KeyAscii);
    // Reads File1's list from the folder again; nothing is selected afterwards.
    void File1_Refresh();

    // File1 as the viewer reads it: the selected index (-1 when none), the count, an item.
    int ListIndex() const override;
    int ListCount() const override;
    QString List(int index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenshotState& m_state;
    // What the show button, a double click and a typed character all do.
    void showSelected();
};
