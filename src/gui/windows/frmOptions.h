#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class VistaButton;

// "Настройка программы": every control writes its setting the moment it changes; opacity,
// always-on-top and the run counter also take effect at once on the window that opened it.
// There is no apply step and nothing to cancel.
class frmOptions : public QWidget {
    Q_OBJECT

public:
    // What the dialog changes at once on the window that opened it.
    struct OwnerEffects {
        std::function<void(int level)> setTransparency;
        std::function<void(bool topmost)> setTopmost;
        std::function<void(bool visible)> setRunCounterVisible;
    };

    frmOptions(QWidget* owner, OwnerEffects effects);
    ~frmOptions() override;

    QLabel* Label1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QCheckBox* chkRunsCount = nullptr;
    QCheckBox* chkSplash = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* chkOnTop = nullptr;
    QCheckBox* Taskkill_c = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo1 = nullptr;
    VistaButton* VistaButton3 = nullptr;

    void Form_Load();
    void GetSettingOptions();
    void Check1_Click();
    void Taskkill_c_Click();
    void chkSplash_Click();
    void chkRunsCount_Click();
    void chkOnTop_Click();
    void Combo1_Click();
    void HScroll1_Change();
    void HScroll1_Scroll();
    void Text1_Change();
    void VistaButton3_Click();

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets a check box as the other windows read its flag; when that leaves the box as it
    // was but the stored text is in another form, its handler still runs, so the file ends
    // up holding what the dialog shows.
    void loadFlag(QCheckBox* box, const QString& key, const QString& dialogDefault,
                  bool readersDefault, void (frmOptions::*handler)());
    void disableOpacityWhereUnavailable();

    OwnerEffects m_owner;
    bool m_loaded = false;
};
