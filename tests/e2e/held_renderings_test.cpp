// During an exchange the main window's working storage and the hidden
// terminal's renderings and counters are held back and set once, when the
// exchange ends (e_Receive_HEX only while no capture is on). What every
// exchange leaves must not show it: the working storage holds the value the
// exchange gives it, the hidden terminal ends each exchange as the shown one
// (which sets every control as it goes) does, with a capture on or not, and
// the packet capture still sees every change of e_Receive_HEX.

#include "tests/e2e/UpdateRunFixture.h"

#include "protocol/Cp1251.h"
#include "serial/UIO.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

namespace {

// What the controls show when an exchange has ended.
struct TExchangeEnd {
    std::string Command;
    bool Answered = false;
    QString AnswerHex;  // LastPacket's renderings, when answered
    QString AnswerChar;
    QString Datstr, Ascii, Answer;  // the main window's working storage
    QString Send, Receive, ReceiveHex, TotalRecived, TotalSended, Queued;  // the terminal

    bool operator==(const TExchangeEnd &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TExchangeEnd &end)
{
    return out << end.Command << ": " << end.Datstr.toStdString() << " | " << end.Ascii.toStdString() << " | "
               << end.Answer.toStdString() << " | " << end.Send.toStdString() << " | "
               << end.Receive.toStdString() << " | " << end.ReceiveHex.toStdString() << " | "
               << end.TotalRecived.toStdString() << "/" << end.TotalSended.toStdString() << "/"
               << end.Queued.toStdString();
}

QString Latin1(const std::string &bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Requests of every kind: answers that repeat and answers that differ, data
// that a pass through Unicode would have to carry intact (0x98 is the one
// byte Windows-1251 leaves unassigned), and "k" left unanswered once.
const std::vector<std::string> Commands = {
    "j",
    "I0102A0FF",
    "H05",
    "G07",
    "G01",
    "G02",
    "G03",
    "G04",
    "G05",
    "G06",
    "N00112233445566778899AABBCCDDEEFF",
    "N00112233445566778899AABBCCDDEEFF",
    "NFFEEDDCCBBAA99887766554433221100",
    std::string("L\x98\xFF\x01 \xC0\xE1z\x7F\x80\x81\x0A\x0D\x1F\xAA\x55\x30", 17),
    "k",
    "k",
    "N0123456789ABCDEF0123456789ABCDEF",
    "m",
    "H05"};

class HeldRenderingsTest : public UpdateRunTest {
protected:
    void SetUp() override
    {
        UpdateRunTest::SetUp();
        if (const char *home = std::getenv("HOME"))
            FOldHome = home;
        ASSERT_TRUE(FHome.isValid());
        setenv("HOME", QFile::encodeName(FHome.path()).constData(), 1);
    }

    void TearDown() override
    {
        if (FOldHome)
            setenv("HOME", FOldHome->c_str(), 1);
        else
            unsetenv("HOME");
        UpdateRunTest::TearDown();
    }

    TExchangeEnd Exchange(const std::string &command)
    {
        TExchangeEnd end;
        end.Command = command;
        Main().Exchange(command);
        end.Answered = !Main().WaitingAnswer();
        end.AnswerHex = Latin1(LastPacket.HexText);
        end.AnswerChar = Latin1(LastPacket.CharText.substr(0, LastPacket.CharText.find('\0')));
        end.Datstr = Main().eReciveDatstr->text();
        end.Ascii = Main().eReciveASCII->text();
        end.Answer = Main().e_Answer->text();
        end.Send = FormIO->e_Send->text();
        end.Receive = FormIO->e_Receive->text();
        end.ReceiveHex = FormIO->e_Receive_HEX->text();
        end.TotalRecived = FormIO->lTotalRecived->text();
        end.TotalSended = FormIO->lTotalSended->text();
        end.Queued = FormIO->lrepeat->text();
        return end;
    }

    std::vector<TExchangeEnd> RunExchanges()
    {
        std::vector<TExchangeEnd> ends;
        for (const std::string &command : Commands)
            ends.push_back(Exchange(command));
        return ends;
    }

    // The same device again, on a port opened afresh (its totals from 0).
    void RestartSimulator(const QStringList &arguments)
    {
        FSim.Stop();
        StartSimulator(arguments);
        Main().cbSelectPortChange();
        ASSERT_TRUE(FormIO->Comm->Active());
    }

    QTemporaryDir FHome;
    std::optional<std::string> FOldHome;
};

// The working storage as the exchange leaves it, from the packet that
// answered (or the placeholders after a timeout).
void ExpectStorageAsLeft(const TExchangeEnd &end)
{
    const QString datstr = end.Answered ? end.AnswerHex : QStringLiteral("TOD:???");
    const QString ascii = end.Answered ? end.AnswerChar : QStringLiteral("TOA:???");
    EXPECT_EQ(end.Datstr, datstr) << end;
    EXPECT_EQ(end.Ascii, ascii) << end;
    EXPECT_EQ(end.Answer, ascii.mid(5, 1)) << end;
    EXPECT_EQ(end.Send, QString::fromStdString(Cp1251ToUtf8("9049" + end.Command))) << end;
}

// One capture line per change of e_Receive_HEX: the send empties it (a line
// when it was not empty) and the answer's packet fills it.
std::string CaptureOf(const std::vector<TExchangeEnd> &ends)
{
    std::string capture;
    QString shown = QStringLiteral("<");
    for (const TExchangeEnd &end : ends) {
        if (!shown.isEmpty())
            capture += "\r\n";
        if (!end.ReceiveHex.isEmpty())
            capture += end.ReceiveHex.toStdString() + "\r\n";
        shown = end.ReceiveHex;
    }
    return capture;
}

struct THeldCase {
    const char *Name;
    QStringList SimArguments;
    bool CompareQueued;  // how many bytes one read brings depends on timing
};

class HeldRenderingsCaseTest : public HeldRenderingsTest, public ::testing::WithParamInterface<THeldCase> {};

}  // namespace

TEST_P(HeldRenderingsCaseTest, EveryExchangeEndsAsIfNothingWereHeld)
{
    const THeldCase &c = GetParam();
    StartSimulator(c.SimArguments);
    OpenProgram();
    ASSERT_TRUE(FormIO->Comm->Active());

    // Hidden: held, and captured.
    ASSERT_FALSE(FormIO->isVisible());
    FormIO->bbOpenSwapFileClick();
    ASSERT_TRUE(FormIO->SwapFileOpen());
    const std::vector<TExchangeEnd> held = RunExchanges();
    FormIO->done(0);  // ends the capture
    QFile capture(FormIO->SwapFilePath());
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    EXPECT_EQ(capture.readAll().toStdString(), CaptureOf(held));

    // Shown: nothing is held, every control is set as it goes.
    RestartSimulator(c.SimArguments);
    FormIO->e_Receive_HEX->setText(QStringLiteral("<"));
    FormIO->show();
    ASSERT_TRUE(WaitFor([] { return FormIO->isVisible(); }));
    const std::vector<TExchangeEnd> shown = RunExchanges();
    FormIO->hide();

    // Hidden again, no capture: e_Receive_HEX is held too.
    RestartSimulator(c.SimArguments);
    FormIO->e_Receive_HEX->setText(QStringLiteral("<"));
    const std::vector<TExchangeEnd> uncaptured = RunExchanges();

    ASSERT_EQ(held.size(), shown.size());
    ASSERT_EQ(uncaptured.size(), shown.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        for (const TExchangeEnd &end : {held[i], uncaptured[i]}) {
            ExpectStorageAsLeft(end);
            TExchangeEnd hiddenEnd = end;
            TExchangeEnd shownEnd = shown[i];
            if (!c.CompareQueued)
                hiddenEnd.Queued = shownEnd.Queued = QString();
            EXPECT_EQ(hiddenEnd, shownEnd) << "exchange " << i;
        }
    }
    // The unanswered "k" is in there, and so are answers that differ.
    EXPECT_FALSE(held[14].Answered);
    EXPECT_TRUE(held[15].Answered);
    EXPECT_NE(held[4].Ascii, held[5].Ascii);
}

INSTANTIATE_TEST_SUITE_P(Lines, HeldRenderingsCaseTest,
                         ::testing::Values(THeldCase{"NoiseBeforeAnswers",
                                                     {"--noise", "3", "--seed", "7", "--silent", "k:1"},
                                                     true},
                                           THeldCase{"ByteByByte", {"--split", "--silent", "k:1"}, false}),
                         [](const ::testing::TestParamInfo<THeldCase> &param) {
                             return std::string(param.param.Name);
                         });

// A capture started from the wait of an exchange, the terminal hidden: what
// e_Receive_HEX held back before it is shown then and is not captured; what
// comes after it is.
TEST_F(HeldRenderingsTest, ACaptureStartedDuringAnExchangeTakesOnlyWhatFollows)
{
    StartSimulator({"--late", "j:1:400"});
    OpenProgram();
    ASSERT_TRUE(FormIO->Comm->Active());
    ASSERT_FALSE(FormIO->isVisible());
    Exchange("G07");  // e_Receive_HEX ends with its answer
    QString hexWhenCaptureStarts;
    QTimer::singleShot(100, FormIO, [&] {
        FormIO->bbOpenSwapFileClick();  // the send of "j" has emptied e_Receive_HEX
        hexWhenCaptureStarts = FormIO->e_Receive_HEX->text();
    });
    const TExchangeEnd end = Exchange("j");
    FormIO->done(0);
    EXPECT_TRUE(end.Answered);
    EXPECT_EQ(hexWhenCaptureStarts, QString());
    QFile capture(FormIO->SwapFilePath());
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    EXPECT_EQ(capture.readAll().toStdString(), end.ReceiveHex.toStdString() + "\r\n");
}

// The terminal shown in the middle of an exchange (from its wait, as the
// service button does) shows at once what the exchange held back so far.
TEST_F(HeldRenderingsTest, ShowingTheTerminalDuringAnExchangeShowsWhatWasHeld)
{
    StartSimulator({"--late", "j:1:400"});
    OpenProgram();
    ASSERT_TRUE(FormIO->Comm->Active());
    QString sendWhenShown;
    QTimer::singleShot(100, FormIO, [&] {
        FormIO->show();
        sendWhenShown = FormIO->e_Send->text();
    });
    const TExchangeEnd end = Exchange("j");
    EXPECT_EQ(sendWhenShown, QStringLiteral("9049j"));
    EXPECT_TRUE(end.Answered);
    EXPECT_EQ(end.Answer, QStringLiteral("0"));
    FormIO->hide();
}
