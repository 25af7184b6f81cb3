// The send operation: command lines become packets on the wire behind the
// frame-start prefix, read back on the master side of a pseudo-terminal.

#include "TerminalFixture.h"
#include "tests/support/PtyLine.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class TerminalSendTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        ASSERT_TRUE(Line.Ok());
        Form->Comm->SetComPort(cpCOM1);
        Form->Comm->SetBaudRate(cbr9600);
        Form->Comm->SetActive(true);
        ASSERT_TRUE(Form->Comm->Active());
    }

    void Send(const char *line)
    {
        Form->e_Send->setText(QString::fromLatin1(line));
        Form->bbSendClick();
    }

    TPtyLine Line;
};

struct TSendCase {
    const char *Line;
    bool Commutator;
    const char *Wire;
};

inline void PrintTo(const TSendCase &c, std::ostream *out)
{
    *out << c.Line << (c.Commutator ? " with UC" : "");
}

class TerminalSendLineTest : public TerminalSendTest, public ::testing::WithParamInterface<TSendCase> {};

}  // namespace

TEST_P(TerminalSendLineTest, WritesPrefixAndPacketInOneGo)
{
    const TSendCase &c = GetParam();
    Form->cbUseCommutator->setChecked(c.Commutator);
    Send(c.Line);
    const auto expected = HexBytes(c.Wire);
    EXPECT_EQ(Line.Read(expected.size()), expected);
    EXPECT_TRUE(Line.Pending().empty());
    EXPECT_EQ(Form->Comm->TotalSended, expected.size());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TerminalSendLineTest,
                         ::testing::Values(TSendCase{"9049H05", false, "00 65 90 49 48 C0 85 FF"},
                                           TSendCase{"9049H05", true, "00 FF FF 00 65 90 49 48 C0 85 FF"},
                                           TSendCase{"9049j", false, "00 43 90 49 6A"},
                                           // The unpaired digit is no data byte: the same packet as
                                           // "H" without data on a fresh record.
                                           TSendCase{"9049H0", false, "00 60 90 49 48 C0 80 FF"},
                                           TSendCase{"9049H", false, "00 60 90 49 48 C0 80 FF"},
                                           // No command character: command byte 0, a long packet.
                                           TSendCase{"9049", false, "00 18 90 49 00 C0 80 FF"}));

TEST_F(TerminalSendTest, SendClearsLastPacketAndTheReceiveFields)
{
    LastPacket.HexText = "96-0901-48-C0-0500";
    LastPacket.CharText = std::string(1, 'x');  // moved in: gcc 12 at -O3 warns falsely (-Wrestrict) on = "x"
    LastPacket.Bytes[1] = 0x96;
    Form->e_Receive->setText(QStringLiteral("4142"));
    Send("9049j");
    EXPECT_TRUE(LastPacket.HexText.empty());
    EXPECT_TRUE(LastPacket.CharText.empty());
    EXPECT_EQ(LastPacket.Bytes[1], 0);
    EXPECT_TRUE(Form->e_Receive->text().isEmpty());
    EXPECT_TRUE(Form->e_Receive_HEX->text().isEmpty());
}

TEST_F(TerminalSendTest, EmptyLineWritesNothingButClearsTheReceiveFields)
{
    Send("");
    EXPECT_TRUE(Form->e_Receive->text().isEmpty());
    EXPECT_TRUE(Form->e_Receive_HEX->text().isEmpty());
    EXPECT_TRUE(Line.Pending().empty());
    EXPECT_EQ(Form->Comm->TotalSended, 0u);
    // The next send's bytes are the first on the line.
    Send("9049j");
    EXPECT_EQ(Line.Read(5), HexBytes("00 43 90 49 6A"));
}

TEST_F(TerminalSendTest, ClosedPortWritesNothing)
{
    Form->Comm->SetActive(false);
    Send("9049H05");
    Form->Comm->SetActive(true);
    ASSERT_TRUE(Form->Comm->Active());
    Send("9049j");
    EXPECT_EQ(Line.Read(5), HexBytes("00 43 90 49 6A"));
    EXPECT_TRUE(Line.Pending().empty());
}

TEST_F(TerminalSendTest, SendButtonSendsTheLine)
{
    Form->e_Send->setText(QStringLiteral("9049j"));
    Form->bbSend->click();
    EXPECT_EQ(Line.Read(5), HexBytes("00 43 90 49 6A"));
}
