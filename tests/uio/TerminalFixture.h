#pragma once
// A fresh terminal window per test, with the capture file in a temporary home
// and the three global packet records back at their start-up state.

#include "protocol/LPACKET.h"
#include "serial/UIO.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestDeadline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Counts the answer notifications that reach it.
class TAnswerCounter : public QObject {
public:
    int Count = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == WM_USER_ANSWER) {
            ++Count;
            return true;
        }
        return QObject::event(e);
    }
};

// Processes events until the condition holds or the deadline passes; sleeps
// in the event loop, woken by events or by the deadline's timer.
template <typename Condition>
bool WaitUntil(Condition condition, int deadlineMs = MustHappenWithinMs)
{
    const QDeadlineTimer deadline(deadlineMs);
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(deadlineMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPacketRecord(SendPacket);
        ResetPacketRecord(RxPacket);
        ResetPacketRecord(LastPacket);
        ASSERT_TRUE(FHome.isValid());
        if (const char *home = std::getenv("HOME"))
            FOldHome = home;
        setenv("HOME", FHome.path().toLocal8Bit().constData(), 1);
        Form = std::make_unique<TFormIO>();
    }

    void TearDown() override
    {
        Form.reset();
        if (FOldHome)
            setenv("HOME", FOldHome->c_str(), 1);
        else
            unsetenv("HOME");
    }

    void Receive(const std::vector<std::uint8_t> &bytes)
    {
        Form->ComRecived(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

    // The capture file where the user finds it: SWAPRX.TXT in HOME.
    QString CaptureFilePath() const { return FHome.filePath(QStringLiteral("SWAPRX.TXT")); }

    std::string SwapFileText() const
    {
        QFile file(CaptureFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return "<no file>";
        return file.readAll().toStdString();
    }

    std::unique_ptr<TFormIO> Form;
    QTemporaryDir FHome;  // HOME while the test runs

private:
    std::optional<std::string> FOldHome;
};
