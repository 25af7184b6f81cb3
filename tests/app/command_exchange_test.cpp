#include "tests/app/AppTestSupport.h"

#include "protocol/ByteFifo.h"
#include "protocol/LPACKET.h"
#include "protocol/WireFormat.h"
#include "serial/UIO.h"
#include "sim/AnswerEncoder.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// The device on the master side: answers every request it reads with one
// packet from 0x0901 carrying AnswerData.
class TFakeDevice {
public:
    explicit TFakeDevice(int master) : FMaster(master), FNotifier(master, QSocketNotifier::Read)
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
        std::string wire(
            FramePrefix);  // appended, not "+": gcc 12 at -O3 warns falsely (-Wrestrict) on the sum
        wire += GetWireText(*answer);
        ASSERT_EQ(write(FMaster, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
    }

    int FMaster;
    QSocketNotifier FNotifier;
};

// The device on the master side, decoding each request with the program's own
// receiver (a request is a packet from 9049) and answering it by a script:
// answer gets the request's letter and its count so far, and returns the
// bytes to write at once (none: silence).
class TScriptedDevice {
public:
    using TScript = std::function<std::string(char letter, int nth)>;

    TScriptedDevice(int master, TScript script)
        : FMaster(master),
          FScript(std::move(script)),
          FRequests(std::make_unique<TLPacket>()),
          FNotifier(master, QSocketNotifier::Read)
    {
        ResetPacketRecord(*FRequests);
        QObject::connect(&FNotifier, &QSocketNotifier::activated, [this] { OnReadable(); });
    }

    // One answer packet from 0x0901 with the frame start before it, long
    // also for a lower-case letter, as the device sends it.
    static std::string Answer(char letter, const std::string &data)
    {
        TAnswerEncoder encoder;
        return encoder.Encode(DefaultAnswerAddress, static_cast<std::uint8_t>(letter), data, false);
    }

private:
    void OnReadable()
    {
        char chunk[512];
        std::string out;
        for (ssize_t n; (n = read(FMaster, chunk, sizeof chunk)) > 0;) {
            for (ssize_t i = 0; i < n; ++i)
                FifoPush(FRequests->Fifo, static_cast<std::uint8_t>(chunk[i]));
            while (FifoHasData(FRequests->Fifo)) {
                AssemblePacket(*FRequests);
                if (!FRequests->PacketReady)
                    continue;
                FRequests->PacketReady = false;
                const char letter = static_cast<char>(FRequests->Bytes[CommandBytePos]);
                out += FScript(letter, ++FCount[letter]);
            }
        }
        if (!out.empty()) {
            ASSERT_EQ(write(FMaster, out.data(), out.size()), static_cast<ssize_t>(out.size()));
        }
    }

    int FMaster;
    TScript FScript;
    std::unique_ptr<TLPacket> FRequests;
    std::map<char, int> FCount;
    QSocketNotifier FNotifier;
};

class CommandExchangeTest : public MainWindowOnLineTest {
protected:
    void SetUp() override
    {
        MainWindowOnLineTest::SetUp();
        ASSERT_TRUE(FormIO->Comm->Active());
        FDevice = std::make_unique<TFakeDevice>(FLine.Master());
    }

    std::string Send(const std::string &command)
    {
        std::string answer = "unset";
        Main().SendCommand(command, Main().e_Answer, 1, answer);
        return answer;
    }

    std::unique_ptr<TFakeDevice> FDevice;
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

}  // namespace

namespace {

using LateAnswerWindowTest = MainWindowOnLineTest;

// The first "L" goes unanswered (its real 2500 ms run out), and its answer
// comes right behind that of block 66, in the same read. The window takes
// both packets, skips the late one and confirms the block: the update
// completes, with one late answer counted.
TEST_F(LateAnswerWindowTest, LateAnswerBehindTheAwaitedOneInOneReadDoesNotStopTheUpdate)
{
    ASSERT_TRUE(FormIO->Comm->Active());
    std::string heldBack;
    TScriptedDevice device(FLine.Master(), [&](char letter, int nth) -> std::string {
        if (letter == 'L' && nth == 1) {
            heldBack = TScriptedDevice::Answer('L', "0");
            return {};
        }
        if (letter == 'N' && nth == 66)
            return TScriptedDevice::Answer('N', "0") + heldBack;
        return TScriptedDevice::Answer(letter, "0");
    });
    Main().ProcStartProcess();
    const QStringList log = Main().memoNewInfo->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(log.last(), QStringLiteral("Обновление завершено."))
        << log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Main().LateAnswers().LateAnswers(), 1u);
}

}  // namespace
