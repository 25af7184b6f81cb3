// The capture file SWAPRX.TXT: one line per shown packet (PCT) or per 16
// received bytes (DUMP), from the press of its button until the window closes.

#include "TerminalFixture.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

// Feeds the terminal form byte chunks and compares the whole capture file with literal text. In
// packet mode a line is written when the shown packet text changes, so a repeated packet adds
// nothing. In dump mode bytes gather in groups of sixteen, and an incomplete group is carried over
// to later chunks. Pressing the capture button starts with an empty file, while closing the window
// ends the writing but keeps the incomplete group for the next capture.
TEST_F(TerminalTest, CaptureFileAppearsAsSwaprxTxtInTheUsersHome)
{
    // HOME is the test's own directory, empty until the capture starts.
    const QDir home(FHome.path());
    const auto entries = [&home] {
        return home.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    ASSERT_EQ(entries(), QStringList());
    Form->bbOpenSwapFile->click();
    EXPECT_TRUE(Form->SwapFileOpen());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("SWAPRX.TXT")});
    EXPECT_EQ(SwapFileText(), "");
    Receive(HexBytes("00 96 09 01 48 C0 85 FF"));
    EXPECT_EQ(SwapFileText(), "96-0901-48-C0-0500\r\n");  // the capture writes there
}

TEST_F(TerminalTest, PacketModeWritesOneLinePerChangeOfTheShownPacket)
{
    Form->bbOpenSwapFileClick();
    Receive(HexBytes("00 96 09 01 48 C0 85 FF"));
    Receive(HexBytes("00 96 09 01 48 C0 85 FF"));  // same text: no change, no line
    // A five-byte packet still yields a full-width line, with zeros in the fields it lacks:
    // 74-0901-6A-00-0000.
    Receive(HexBytes("00 74 09 01 6A"));
    // With no command line to send, the press only clears the receive fields, and that change of
    // text is what gets captured.
    Form->e_Send->clear();
    Form->bbSendClick();  // empties the field: an empty line
    Form->bbSendClick();  // already empty: nothing
    EXPECT_EQ(SwapFileText(), "96-0901-48-C0-0500\r\n74-0901-6A-00-0000\r\n\r\n");
}

TEST_F(TerminalTest, DumpModeWritesSixteenBytesPerLineAndKeepsTheRest)
{
    Form->rb_Dump_Easy->setChecked(true);
    Form->bbOpenSwapFileClick();
    // Twenty bytes make one full line, and 10 11 12 13 stay unwritten.
    Receive(HexBytes("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13"));
    EXPECT_EQ(SwapFileText(), "000102030405060708090A0B0C0D0E0F\r\n");
    // The four bytes left over open the next line.
    Receive(HexBytes("A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB"));
    // 4 carried bytes + 12 new ones = 16, so the second line is completed with nothing left over.
    EXPECT_EQ(SwapFileText(),
              "000102030405060708090A0B0C0D0E0F\r\n"
              "10111213A0A1A2A3A4A5A6A7A8A9AAAB\r\n");
}

TEST_F(TerminalTest, ModesMixInOneFile)
{
    Form->bbOpenSwapFileClick();
    Form->rb_Dump_Easy->setChecked(true);
    // Exactly sixteen bytes, so no remainder is pending when the mode changes. The two packets
    // inside are written as raw bytes, not as packet lines.
    Receive(HexBytes("00 96 09 01 48 C0 85 FF 00 74 09 01 6A 7F 7F 7F"));
    Form->rb_Dump_Packet->setChecked(true);
    Receive(HexBytes("00 65 90 49 48 C0 85 FF"));
    EXPECT_EQ(SwapFileText(), "0096090148C085FF007409016A7F7F7F\r\n65-9049-48-C0-0500\r\n");
}

TEST_F(TerminalTest, SecondPressStartsAnEmptyFile)
{
    Form->bbOpenSwapFileClick();
    Receive(HexBytes("00 96 09 01 48 C0 85 FF"));
    ASSERT_EQ(SwapFileText(), "96-0901-48-C0-0500\r\n");
    Form->bbOpenSwapFileClick();
    EXPECT_EQ(SwapFileText(), "");
    // A different packet from the one before the press, so the shown text is certain to change and
    // produce a line.
    Receive(HexBytes("00 74 09 01 6A"));
    EXPECT_EQ(SwapFileText(), "74-0901-6A-00-0000\r\n");
}

TEST_F(TerminalTest, FileThatCannotBeCreatedCapturesNothing)
{
    // A directory under the capture file's name makes opening it for writing fail.
    ASSERT_TRUE(QDir().mkpath(CaptureFilePath()));  // a directory in its place
    Form->bbOpenSwapFileClick();
    EXPECT_FALSE(Form->SwapFileOpen());
    Receive(HexBytes("00 96 09 01 48 C0 85 FF"));
    // The failed capture must not disturb the display of received packets.
    EXPECT_EQ(Form->e_Receive_HEX->text(), QStringLiteral("96-0901-48-C0-0500"));
}

struct TCloseCase {
    // Also becomes the last part of the test name, so it must be unique and limited to characters
    // GoogleTest accepts there.
    const char *Name;
    std::function<void(TFormIO &)> Close;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TCloseCase. Without it a failure would print the case as raw bytes.
inline void PrintTo(const TCloseCase &c, std::ostream *out)
{
    *out << c.Name;
}

class TerminalCloseTest : public TerminalTest, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(TerminalCloseTest, ClosingTheWindowEndsTheCapture)
{
    // Shown first, since a window that was never visible would pass the isVisible check below
    // without being closed.
    Form->show();
    Form->rb_Dump_Easy->setChecked(true);
    Form->bbOpenSwapFileClick();
    // Eighteen bytes: 01 to 10 fill a line, and 11 12 remain pending when the window closes.
    Receive(HexBytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12"));
    GetParam().Close(*Form);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->SwapFileOpen());

    // Later bytes, in either mode, do not reach the file.
    Receive(HexBytes("13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"));
    Form->rb_Dump_Packet->setChecked(true);
    Receive(HexBytes("00 96 09 01 48 C0 85 FF"));
    EXPECT_EQ(SwapFileText(), "0102030405060708090A0B0C0D0E0F10\r\n");

    // The line being built survives; reopened, the capture completes it.
    Form->rb_Dump_Easy->setChecked(true);
    Form->bbOpenSwapFileClick();
    // 2 bytes from before the close + 13 dump bytes while closed + this one = 16. The packet
    // received in PCT mode adds nothing to the group, and reopening has removed the earlier line.
    Receive(HexBytes("20"));
    EXPECT_EQ(SwapFileText(), "1112131415161718191A1B1C1D1E1F20\r\n");
}

// Each route enters the form through a different call or event, so one passing says little about
// the others.
INSTANTIATE_TEST_SUITE_P(ClosePaths, TerminalCloseTest,
                         ::testing::Values(TCloseCase{"CloseButton", [](TFormIO &f) { f.close(); }},
                                           TCloseCase{"Reject", [](TFormIO &f) { f.reject(); }},
                                           TCloseCase{"Accept", [](TFormIO &f) { f.accept(); }},
                                           TCloseCase{"Escape",
                                                      [](TFormIO &f) {
                                                          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape,
                                                                           Qt::NoModifier);
                                                          // sendEvent delivers before it returns and takes no
                                                          // ownership, which is why the event can live on the
                                                          // stack.
                                                          QCoreApplication::sendEvent(&f, &escape);
                                                      }}),
                         [](const ::testing::TestParamInfo<TCloseCase> &testCase) {
                             return std::string(testCase.param.Name);
                         });
