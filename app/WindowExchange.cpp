#include "app/WindowExchange.h"

#include "protocol/Cp1251.h"
#include "serial/UIO.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

namespace {

QLatin1StringView Latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Setting an edit lays its text out anew, also when nothing changed.
void TLineEditField::SetText(std::string_view text)
{
    if (FEdit->text() != Latin1(text))
        FEdit->setText(Latin1(text));
}

std::string TLineEditField::Text() const
{
    return FEdit->text().toLatin1().toStdString();
}

void THeldField::Show()
{
    FHolding = false;
    if (FText && FField)
        FField->SetText(*FText);
    FText.reset();
}

void THeldField::SetText(std::string_view text)
{
    if (FHolding)
        FText.emplace(text);
    else if (FField)
        FField->SetText(text);
}

std::string THeldField::Text() const
{
    if (FText)
        return *FText;
    return FField ? FField->Text() : std::string();
}

TWindowExchangeHost::TWindowExchangeHost(QLineEdit *hexRendering, QLineEdit *charRendering,
                                         QComboBox *deviceAddress, QTimer *answerTimer)
    : FHexEdit(hexRendering),
      FCharEdit(charRendering),
      FHexRendering(&FHexEdit),
      FCharRendering(&FCharEdit),
      FDeviceAddress(deviceAddress),
      FAnswerTimer(answerTimer)
{
}

TAnswerField &TWindowExchangeHost::HexRendering()
{
    return FHexRendering;
}

TAnswerField &TWindowExchangeHost::CharRendering()
{
    return FCharRendering;
}

// The box is typed in: its first four characters, in the code page of the line.
std::string TWindowExchangeHost::DeviceAddress()
{
    const QString text = FDeviceAddress->currentText();
    if (text != FAddressText || FAddress.empty()) {
        FAddressText = text;
        FAddress = Utf8ToCp1251(text.left(4).toStdString());
    }
    return FAddress;
}

// As the operator's SEND: the line goes into the terminal's e_Send and out
// the way SEND sends it, with its bytes as they are.
void TWindowExchangeHost::SendLine(const std::string &commandLine)
{
    if (FTerminal)
        FTerminal->SendLine(commandLine);
}

void TWindowExchangeHost::StartAnswerTimer(int milliseconds)
{
    FAnswerTimer->start(milliseconds);
}

void TWindowExchangeHost::StopAnswerTimer()
{
    FAnswerTimer->stop();
}

bool TWindowExchangeHost::AnswerTimerRunning() const
{
    return FAnswerTimer->isActive();
}

// Sleeps in the event loop until the answer notification or the timer tick;
// every other event of the program runs here meanwhile.
void TWindowExchangeHost::WaitForEvents()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TWindowExchangeHost::ExchangeBegan()
{
    if (++FExchanges == 1) {
        FHexRendering.Hold();
        FCharRendering.Hold();
        HoldTerminal(true);
        return;
    }
    // One started from the wait of another: the outer one's answer field
    // shows what it holds, and from here on both write it in their order.
    FAnswer.Show();
}

TAnswerField &TWindowExchangeHost::AnswerFieldDuringExchange(TAnswerField &field)
{
    if (FExchanges != 1)
        return field;
    FAnswer.SetField(&field);
    FAnswer.Hold();
    return FAnswer;
}

void TWindowExchangeHost::ExchangeEnded()
{
    FHexRendering.Show();
    FCharRendering.Show();
    HoldTerminal(false);
    if (--FExchanges > 0) {
        // The outer exchange goes on.
        FHexRendering.Hold();
        FCharRendering.Hold();
        HoldTerminal(true);
        return;
    }
    FExchanges = 0;
    FAnswer.Show();
    FAnswer.SetField(nullptr);
}

void TWindowExchangeHost::HoldTerminal(bool hold)
{
    if (FTerminal)
        FTerminal->HoldRenderings(hold);
}
