#include "tests/app/AppTestSupport.h"

#include "serial/UIO.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace {

using PortSelectionTest = MainWindowOnLineTest;

TEST_F(PortSelectionTest, FirstShowOpensCom1At9600)
{
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    EXPECT_TRUE(FormIO->Comm->Active());
    EXPECT_EQ(LineSpeed(), 9600u);
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM1"));
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("9600"));
}

TEST_F(PortSelectionTest, ChosenSpeedReachesTheLine)
{
    const struct {
        int Index;
        const char *Text;
        std::uint32_t Speed;
    } choices[] = {{17, "11520", 11520}, {12, "115200", 115200}, {11, "57600", 57600}, {0, "110", 110}};
    for (const auto &choice : choices) {
        Main().cbSelectBaud->setCurrentIndex(choice.Index);
        EXPECT_EQ(LineSpeed(), choice.Speed) << choice.Text;
        EXPECT_EQ(Main().lBaud->text(), QString::fromLatin1(choice.Text));
        EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    }
}

TEST_F(PortSelectionTest, TypedSpeedThatNamesNoEntryKeepsTheSpeed)
{
    Main().cbSelectBaud->setCurrentIndex(17);
    ASSERT_EQ(LineSpeed(), 11520u);
    Main().cbSelectBaud->setEditText(QStringLiteral("12345"));
    EXPECT_EQ(LineSpeed(), 11520u);
    EXPECT_TRUE(FormIO->Comm->Active());
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("12345"));
    EXPECT_EQ(Main().cbSelectBaud->count(), 18);  // typed text never becomes an item
}

TEST_F(PortSelectionTest, MissingPortAndBackFromTheGirlMenu)
{
    Main().ppm_SelectCOM3->trigger();
    EXPECT_EQ(Main().cbSelectPort->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM3"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));
    EXPECT_FALSE(FormIO->Comm->Active());

    Main().ppm_SelectCOM1->trigger();
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM1"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    EXPECT_EQ(LineSpeed(), 9600u);

    Main().cbSelectPort->setCurrentIndex(3);
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM4"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));
}

TEST_F(PortSelectionTest, LineSpeedOfTheProceduresLeavesTheBoxes)
{
    Main().SetLineSpeed(57600);
    EXPECT_EQ(LineSpeed(), 57600u);
    Main().SetLineSpeed(12345);  // no speed of the table: nothing changes
    EXPECT_EQ(LineSpeed(), 57600u);
    EXPECT_EQ(Main().cbSelectBaud->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("9600"));
}

} // namespace
