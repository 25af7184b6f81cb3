#include "app/WindowExchange.h"

#include "protocol/Cp1251.h"
#include "serial/UIO.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

void TLineEditField::SetText(std::string_view text)
{
    FEdit->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

std::string TLineEditField::Text() const
{
    return FEdit->text().toLatin1().toStdString();
}

TWindowExchangeHost::TWindowExchangeHost(QLineEdit *hexRendering, QLineEdit *charRendering,
                                         QComboBox *deviceAddress, QTimer *answerTimer)
    : FHexRendering(hexRendering), FCharRendering(charRendering), FDeviceAddress(deviceAddress),
      FAnswerTimer(answerTimer)
{
}

// The box is typed in: its first four characters, in the code page of the line.
std::string TWindowExchangeHost::DeviceAddress()
{
    return Utf8ToCp1251(FDeviceAddress->currentText().left(4).toStdString());
}

// As the operator's SEND: the line goes into the terminal's e_Send, and its
// send operation reads it from there.
void TWindowExchangeHost::SendLine(const std::string &commandLine)
{
    if (!FTerminal)
        return;
    FTerminal->e_Send->setText(QString::fromStdString(Cp1251ToUtf8(commandLine)));
    FTerminal->bbSendClick();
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
