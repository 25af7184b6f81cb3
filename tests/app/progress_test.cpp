/*
 * Drives the main window's progress display through clear and step calls and compares the drawn
 * banner with its two source pictures. The fixture copies the colour and the grey banner after the
 * window is shown, and the tests measure BannerPicture() against those copies. Each step turns the
 * next 4 of the 400 columns from grey to colour, so 100 steps complete the picture.
 */
#include "tests/app/AppTestSupport.h"

#include <QLabel>

namespace {

class ProgressTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        CreateWindows();
        ShowMainWindow();
        // Copied before any step, so the expected pictures do not depend on what the labels hold
        // later.
        FColour = Rgb32(Main().imgBannerColor->pixmap().toImage());
        FGrey = Rgb32(Main().imgBannerBW->pixmap().toImage());
        // The column arithmetic relies on this size, and two empty pictures would compare equal
        // and prove nothing.
        ASSERT_EQ(FColour.size(), QSize(400, 150));
        ASSERT_EQ(FGrey.size(), QSize(400, 150));
    }

    // Columns [from, to) of the banner against the same columns of a source.
    bool ColumnsMatch(const QImage &source, int from, int to) const
    {
        // The end column is exclusive: from 4 to 400 gives a strip 396 wide that starts at column
        // 4.
        const QRect strip(from, 0, to - from, 150);
        return Main().BannerPicture().copy(strip) == source.copy(strip);
    }

    TFormMain &Main() const { return *FormMain; }
    QImage FColour;
    QImage FGrey;
};

TEST_F(ProgressTest, ClearShowsTheGreyBannerAndZeroPercent)
{
    Main().MyProgressBarStep();  // leftovers of an earlier run
    Main().MyProgressBarClear();
    EXPECT_EQ(Main().BannerPicture(), FGrey);
    EXPECT_EQ(Main().Progress(), 0);
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("0%"));
    EXPECT_TRUE(Main().labProgressPercent->isVisible());
}

TEST_F(ProgressTest, OneStepColoursColumnsZeroToThree)
{
    // The strip boundary must be visible in the pictures for this to prove anything.
    ASSERT_NE(FColour.copy(0, 0, 4, 150), FGrey.copy(0, 0, 4, 150));
    ASSERT_NE(FColour.copy(4, 0, 4, 150), FGrey.copy(4, 0, 4, 150));
    Main().MyProgressBarClear();
    Main().MyProgressBarStep();
    EXPECT_TRUE(ColumnsMatch(FColour, 0, 4));
    EXPECT_TRUE(ColumnsMatch(FGrey, 4, 400));
    // The pixels on either side of the boundary: the bottom of column 3 and the top of column 4.
    EXPECT_EQ(Main().BannerPicture().pixel(3, 149), FColour.pixel(3, 149));
    EXPECT_EQ(Main().BannerPicture().pixel(4, 0), FGrey.pixel(4, 0));
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("1%"));
    // The grey source stays grey for the next update.
    EXPECT_EQ(Rgb32(Main().imgBannerBW->pixmap().toImage()), FGrey);
}

TEST_F(ProgressTest, HundredStepsCompleteTheBannerAndTheNextChangesNothing)
{
    Main().MyProgressBarClear();
    for (int step = 0; step < 100; ++step)
        Main().MyProgressBarStep();
    EXPECT_EQ(Main().BannerPicture(), FColour);
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("100%"));
    EXPECT_EQ(Rgb32(Main().imgBanner->pixmap().toImage()), FColour);
    // The caption is shown whole, the label keeping its right edge at the banner.
    const QLabel *label = Main().labProgressPercent;
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    // QRect::right() is left + width - 1, so the designed place ends at 525; a wider caption has
    // to grow to the left.
    EXPECT_EQ(label->geometry().right(), 504 + 22 - 1);

    // Step 101 has to be absorbed, leaving count, picture and caption at their final values.
    Main().MyProgressBarStep();
    EXPECT_EQ(Main().Progress(), 100);
    EXPECT_EQ(Main().BannerPicture(), FColour);
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("100%"));
}

TEST_F(ProgressTest, ASecondRunStartsGreyAgain)
{
    Main().MyProgressBarClear();
    for (int step = 0; step < 37; ++step)
        Main().MyProgressBarStep();
    // 37 steps of 4 columns reach column 148, exclusive.
    EXPECT_TRUE(ColumnsMatch(FColour, 0, 148));
    EXPECT_TRUE(ColumnsMatch(FGrey, 148, 400));
    Main().MyProgressBarClear();
    EXPECT_EQ(Main().BannerPicture(), FGrey);
}

}  // namespace
