#pragma once
// The command exchange bound to the main window: its service-area edits are
// the working storage, the terminal window sends, and the wait processes GUI
// messages until the answer notification or the tick of TimerWaitRecive.
//
// The service area lies outside the visible window, so during an exchange
// its edits are held back: the exchange writes and reads the texts here, and
// each edit gets its last text when the exchange ends, only if that differs
// from what it shows. Most answers of an update repeat the one before, so
// most exchanges set no edit at all. The hidden terminal holds back its own
// renderings in the same way (TFormIO::HoldRenderings).

#include "dialogue/ExchangeHost.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QTimer;
class TFormIO;

// An edit as a text of the working storage. Its characters stand for the
// 8-bit bytes one to one, so the bytes come back intact. The edit is set only
// when the text differs from what it holds.
class TLineEditField final : public TAnswerField {
public:
    explicit TLineEditField(QLineEdit *edit) : FEdit(edit) {}
    void SetText(std::string_view text) override;
    std::string Text() const override;

private:
    QLineEdit *FEdit;
};

// A field whose text can be held back while an exchange runs: the last text
// set waits here and reaches the field at Show. Not held, it passes straight on.
class THeldField final : public TAnswerField {
public:
    explicit THeldField(TAnswerField *field = nullptr) : FField(field) {}
    void SetField(TAnswerField *field) { FField = field; }
    void Hold() { FHolding = true; }
    // The held text reaches the field, which is no longer held.
    void Show();

    void SetText(std::string_view text) override;
    std::string Text() const override;

private:
    TAnswerField *FField;
    bool FHolding = false;
    std::optional<std::string> FText;  // set while held
};

class TWindowExchangeHost final : public TExchangeHost {
public:
    TWindowExchangeHost(QLineEdit *hexRendering, QLineEdit *charRendering, QComboBox *deviceAddress,
                        QTimer *answerTimer);

    // The terminal that sends; without one nothing goes out and every wait
    // runs into its timeout.
    void SetTerminal(TFormIO *terminal) { FTerminal = terminal; }

    TAnswerField &HexRendering() override;
    TAnswerField &CharRendering() override;
    std::string DeviceAddress() override;
    void SendLine(const std::string &commandLine) override;
    void StartAnswerTimer(int milliseconds) override;
    void StopAnswerTimer() override;
    bool AnswerTimerRunning() const override;
    void WaitForEvents() override;
    void ExchangeBegan() override;
    TAnswerField &AnswerFieldDuringExchange(TAnswerField &field) override;
    void ExchangeEnded() override;

private:
    void HoldTerminal(bool hold);

    TLineEditField FHexEdit;
    TLineEditField FCharEdit;
    THeldField FHexRendering;
    THeldField FCharRendering;
    THeldField FAnswer;
    int FExchanges = 0;  // exchanges under way: more than one when nested
    QComboBox *FDeviceAddress;
    // The address box's text and its first four characters in the code page
    // of the line, converted again only when the text changes.
    QString FAddressText;
    std::string FAddress;
    QTimer *FAnswerTimer;
    QPointer<TFormIO> FTerminal;
};
