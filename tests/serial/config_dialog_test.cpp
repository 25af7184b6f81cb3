// ShowConfigDialog of the component: it reads the line settings, lets the
// installed editor change them and applies the result, also after Cancel.
// The terminal window's dialog is tested with the terminal.

#include "MasterTermios.h"
#include "SerialFixture.h"

#include <functional>
#include <string>

namespace {

class ShowConfigDialogTest : public SerialFixture {
protected:
    // Runs ShowConfigDialog with an editor that records what it was given and
    // lets act change the settings; act's result is the operator's answer.
    void ShowWith(const std::function<bool(TLineSettings &)> &act)
    {
        int calls = 0;
        Comm->SetConfigEditor([&](const std::string &portName, TLineSettings &settings) {
            ++calls;
            ShownPort = portName;
            Shown = settings;
            return act(settings);
        });
        Comm->ShowConfigDialog();
        EXPECT_EQ(calls, 1);
    }

    std::string ShownPort;
    TLineSettings Shown;
};

TEST_F(ShowConfigDialogTest, AcceptAppliesTheChosenSettings)
{
    ASSERT_TRUE(Reopen(cbr9600));
    ShowWith([this](TLineSettings &settings) {
        // Chunks keep coming while the dialog is up.
        EXPECT_TRUE(Line.Write({0x42}));
        EXPECT_TRUE(WaitForReceived(1));
        // A pseudo-terminal keeps 8 bits without parity whatever it is told;
        // speed, stop bits and flow control it keeps.
        settings.BaudRate = 19200;
        settings.StopBits = TStopBits::Two;
        settings.FlowControl = TFlowControl::XonXoff;
        return true;
    });
    EXPECT_EQ(ShownPort, "COM1");
    EXPECT_EQ(Shown, (TLineSettings{9600, 8, TParity::None, TStopBits::One, TFlowControl::None}));
    const TMasterView view = ReadMasterView(Line.Master());
    EXPECT_EQ(view.OutputSpeed, 19200u);
    EXPECT_TRUE(view.TwoStopBits);
    EXPECT_TRUE(view.SoftwareFlow);
    EXPECT_EQ(Comm->BaudRate(), cbr19200);

    // The next speed change brings the device frame back and leaves the
    // flow control as it is.
    Comm->SetBaudRate(cbr9600);
    const TMasterView again = ReadMasterView(Line.Master());
    EXPECT_EQ(again.OutputSpeed, 9600u);
    EXPECT_FALSE(again.TwoStopBits);
    EXPECT_TRUE(again.SoftwareFlow);
}

TEST_F(ShowConfigDialogTest, CancelAppliesTheSettingsAsRead)
{
    ASSERT_TRUE(Reopen(cbr57600));
    ShowWith([](TLineSettings &settings) {
        settings.BaudRate = 300;
        settings.Parity = TParity::Even;
        return false;
    });
    EXPECT_EQ(Shown.BaudRate, 57600u);
    const TMasterView view = ReadMasterView(Line.Master());
    EXPECT_EQ(view.OutputSpeed, 57600u);
    EXPECT_EQ(view.DataBits, 8u);
    EXPECT_FALSE(view.Parity);
    EXPECT_EQ(Comm->BaudRate(), cbr57600);
}

TEST_F(ShowConfigDialogTest, ClosedPortShowsTheStoredSpeedAndTouchesNoLine)
{
    Comm->SetBaudRate(cbr4800);
    Comm->SetComPort(cpCOM3);
    ShowWith([](TLineSettings &) { return true; });
    EXPECT_EQ(ShownPort, "COM3");
    EXPECT_EQ(Shown.BaudRate, 4800u);
    EXPECT_FALSE(Comm->Active());
    EXPECT_EQ(Comm->LastError(), TPortFailure{});
}

TEST_F(ShowConfigDialogTest, WithoutAnEditorTheSettingsGoBackAsRead)
{
    ASSERT_TRUE(Reopen(cbr57600));
    Comm->ShowConfigDialog();
    EXPECT_EQ(ReadMasterView(Line.Master()).OutputSpeed, 57600u);
    EXPECT_EQ(Comm->BaudRate(), cbr57600);
}

}  // namespace
