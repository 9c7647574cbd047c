#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QRadioButton;
class QTimer;
class WordWrapButton;

// "Windows 7 - скрытые фичи": takes over the shell's program file, stops the shell and a
// second later starts the program that switches on the hidden taskbar, for the 32-bit or
// the 64-bit system; restarts the desktop on request.
class Activation : public QWidget {
    Q_OBJECT

public:
    explicit Activation(QWidget* owner = nullptr);
    ~Activation() override;

    // Brings up the program's one activation window, opening it when it is not open.
    static Activation* showFor(QWidget* owner);

    WordWrapButton* Command4 = nullptr;
    WordWrapButton* Command5 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QCheckBox* Check1 = nullptr;
    WordWrapButton* Command2 = nullptr;
    QTimer* Timer1 = nullptr; // the 32-bit activation program, one second after the start
    QTimer* Timer2 = nullptr; // the 64-bit one

    // The command lines, run as written and without a shell, as the Windows program started
    // them: the percent-sign variables and the backslashes reach the command unchanged.
    static const QString kTakeOwnership;
    static const QString kGrantFullAccess;
    static const QString kStopShell;
    // The value of "windir" followed by the program's file name.
    static QString activationProgram32();
    static QString activationProgram64();
    static QString shellProgram();

    bool is32Bit() const { return m_is32Bit; }

    void Form_Load();
    void Option1_Click();
    void Option2_Click();
    void Check1_Click();
    void Command4_Click();
    void Command5_Click();
    void Command2_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    void setVisible(bool visible) override;

private:
    bool m_is32Bit = false;
    bool m_loaded = false;
};
