#include "tests/app/AppTestSupport.h"

#include "protocol/LPACKET.h"
#include "serial/UIO.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <memory>

namespace {

// The device on the master side: answers every request it reads with one
// packet from 0x0901 carrying AnswerData.
class FakeDevice {
public:
    explicit FakeDevice(int master) : FMaster(master), FNotifier(master, QSocketNotifier::Read)
    {
        QObject::connect(&FNotifier, &QSocketNotifier::activated, [this] { OnReadable(); });
    }

    std::string AnswerData = "0";
    std::string Received;

private:
    void OnReadable()
    {
        char chunk[512];
        bool got = false;
        for (ssize_t n; (n = read(FMaster, chunk, sizeof chunk)) > 0;) {
            Received.append(chunk, static_cast<std::size_t>(n));
            got = true;
        }
        if (!got)
            return;
        auto answer = std::make_unique<TLPacket>();
        ResetPacketRecord(*answer);
        BuildPacket(*answer, 0x0901, 'H', AnswerData);
        std::string wire(FramePrefix);  // appended, not "+": gcc 12 at -O3 warns falsely (-Wrestrict) on the sum
        wire += GetWireText(*answer);
        ASSERT_EQ(write(FMaster, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
    }

    int FMaster;
    QSocketNotifier FNotifier;
};

class CommandExchangeTest : public MainWindowOnLineTest {
protected:
    void SetUp() override
    {
        MainWindowOnLineTest::SetUp();
        ASSERT_TRUE(FormIO->Comm->Active());
        FDevice = std::make_unique<FakeDevice>(FLine.Master());
    }

    std::string Send(const std::string &command)
    {
        std::string answer = "unset";
        Main().SendCommand(command, Main().e_Answer, 1, answer);
        return answer;
    }

    std::unique_ptr<FakeDevice> FDevice;
};

TEST_F(CommandExchangeTest, AnswerZeroFromTheDevice)
{
    EXPECT_EQ(Send("H05"), "0");
    EXPECT_EQ(FDevice->Received, std::string("\x00\x65\x90\x49\x48\xC0\x85\xFF", 8));
    EXPECT_EQ(Main().e_Answer->text(), QStringLiteral("0"));
    EXPECT_EQ(Main().eReciveDatstr->text().toStdString(), LastPacket.HexText);
    EXPECT_FALSE(Main().WaitingAnswer());
    EXPECT_FALSE(Main().TimerWaitRecive->isActive());
    EXPECT_EQ(FormIO->e_Send->text(), QStringLiteral("9049H05"));
}

TEST_F(CommandExchangeTest, AnswerTextIsCutFromTheCharacterRendering)
{
    const struct {
        const char *Name;
        std::string Data;
        std::string Answer;
    } answers[] = {
        {"sixteen characters", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"high bit sets the mask byte", "a\xC1z", std::string("a\xC1z") + '\x02'},
        {"NUL first", std::string("\0AB", 3), ""},
        {"NUL further on", std::string("AB\0CD", 5), "AB"},
    };
    for (const auto &expected : answers) {
        FDevice->AnswerData = expected.Data;
        EXPECT_EQ(Send("G07"), expected.Answer) << expected.Name;
        EXPECT_EQ(Main().e_Answer->text().toStdString(), expected.Answer.substr(0, 1)) << expected.Name;
    }
}

TEST_F(CommandExchangeTest, AddressBoxGivesAtMostFourCharacters)
{
    Main().cbIdDevice_Tavrin->setEditText(QStringLiteral("904912"));
    Send("j");
    EXPECT_EQ(FormIO->e_Send->text(), QStringLiteral("9049j"));
    Main().cbIdDevice_Tavrin->setEditText(QStringLiteral("90"));
    Send("j");
    EXPECT_EQ(FormIO->e_Send->text(), QStringLiteral("90j"));
}

// The window sends through the terminal start-up handed it, not through the
// FormIO global.
TEST_F(CommandExchangeTest, SendsThroughTheTerminalItWasHanded)
{
    TFormIO *terminal = FormIO;
    FormIO = nullptr;
    const std::string answer = Send("H05");
    FormIO = terminal;
    EXPECT_EQ(answer, "0");
    EXPECT_EQ(terminal->e_Send->text(), QStringLiteral("9049H05"));
}

TEST_F(CommandExchangeTest, DeviceLineExchange)
{
    EXPECT_EQ(Main().Exchange("j"), "0");
    EXPECT_EQ(FDevice->Received, std::string("\x00\x43\x90\x49\x6A", 5));
}

class SilentLineTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        CreateWindows();
        ShowMainWindow();
    }
};

TEST_F(SilentLineTest, TimeoutLeavesThePlaceholders)
{
    Main().SetAnswerTimeoutForTesting(100);
    std::string answer;
    Main().SendCommand("j", Main().e_Answer, 1, answer);
    EXPECT_EQ(answer, "??");
    EXPECT_EQ(Main().e_Answer->text(), QStringLiteral("?"));
    EXPECT_EQ(Main().eReciveDatstr->text(), QStringLiteral("TOD:???"));
    EXPECT_EQ(Main().eReciveASCII->text(), QStringLiteral("TOA:???"));
    EXPECT_TRUE(Main().WaitingAnswer());
    EXPECT_FALSE(Main().TimerWaitRecive->isActive());
}

TEST_F(SilentLineTest, AnswerTimeoutIs2500Ms)
{
    QElapsedTimer clock;
    clock.start();
    std::string answer;
    Main().SendCommand("j", Main().e_Answer, 1, answer);
    const auto elapsed = clock.elapsed();
    EXPECT_EQ(answer, "??");
    EXPECT_GE(elapsed, 2450);
    EXPECT_LT(elapsed, 4000);  // room for a loaded machine, still far from the next step
}

} // namespace
