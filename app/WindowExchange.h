#pragma once
// The command exchange bound to the main window: its service-area edits are
// the working storage, the terminal window sends, and the wait processes GUI
// messages until the answer notification or the tick of TimerWaitRecive.

#include "dialogue/ExchangeHost.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QTimer;
class TFormIO;

// An edit as a text of the working storage. Its characters stand for the
// 8-bit bytes one to one, so the bytes come back intact.
class TLineEditField final : public TAnswerField {
public:
    explicit TLineEditField(QLineEdit *edit) : FEdit(edit) {}
    void SetText(std::string_view text) override;
    std::string Text() const override;

private:
    QLineEdit *FEdit;
};

class TWindowExchangeHost final : public TExchangeHost {
public:
    TWindowExchangeHost(QLineEdit *hexRendering, QLineEdit *charRendering, QComboBox *deviceAddress,
                        QTimer *answerTimer);

    // The terminal that sends; without one nothing goes out and every wait
    // runs into its timeout.
    void SetTerminal(TFormIO *terminal) { FTerminal = terminal; }

    TAnswerField &HexRendering() override { return FHexRendering; }
    TAnswerField &CharRendering() override { return FCharRendering; }
    std::string DeviceAddress() override;
    void SendLine(const std::string &commandLine) override;
    void StartAnswerTimer(int milliseconds) override;
    void StopAnswerTimer() override;
    bool AnswerTimerRunning() const override;
    void WaitForEvents() override;

private:
    TLineEditField FHexRendering;
    TLineEditField FCharRendering;
    QComboBox *FDeviceAddress;
    QTimer *FAnswerTimer;
    QPointer<TFormIO> FTerminal;
};
