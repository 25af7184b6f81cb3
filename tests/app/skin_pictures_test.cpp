// The pictures by their one list: every window gets each one it asks for,
// and a missing one is noted, falls back to its flat colour and is named at
// start-up.

#include "tests/app/AppTestSupport.h"

#include "app/SkinPictures.h"
#include "app/Startup.h"
#include "app/UOther.h"
#include "tools/UDUMP.h"

#include <string>

namespace {

using SkinPicturesTest = MainWindowTest;

// The size is unlike that of any listed picture, so a 12 x 7 result can only come from this entry.
const TPicture MissingBackground{":/skin/bakground.png", 12, 7};
const TPicture MissingIcon{":/skin/no_icon.png", 30, 30};

TEST_F(SkinPicturesTest, NoWindowFallsBackToAFlatColour)
{
    // Missing pictures add up until forgotten, so names noted earlier would otherwise count
    // against this test.
    ForgetMissingSkinPictures();
    CreateProgramWindows();
    EXPECT_EQ(MissingSkinPictures(), QStringList());
    delete FormDUMP;
    FormDUMP = nullptr;
    delete FormOther;
    FormOther = nullptr;
}

TEST_F(SkinPicturesTest, AMissingPictureFallsBackAndIsNoted)
{
    ForgetMissingSkinPictures();
    const QImage flat = SkinPicture(MissingBackground, Qt::red);
    EXPECT_EQ(flat.size(), QSize(12, 7));
    // The last pixel of a 12 x 7 picture: the fill has to reach the far corner.
    EXPECT_EQ(flat.pixel(11, 6), QColor(Qt::red).rgb());
    // Without a fallback colour the result is a null pixmap, yet the name is noted all the same.
    EXPECT_TRUE(SkinPixmap(MissingIcon).isNull());
    EXPECT_FALSE(SkinPicture(Background, Qt::red).isNull());
    // Names stand in the order they were asked for, and Background, which loaded, is not among
    // them.
    EXPECT_EQ(MissingSkinPictures(), (QStringList{QString::fromLatin1(MissingBackground.Resource),
                                                  QString::fromLatin1(MissingIcon.Resource)}));
    ForgetMissingSkinPictures();
    EXPECT_EQ(MissingSkinPictures(), QStringList());
}

TEST_F(SkinPicturesTest, StartUpNamesEveryMissingPicture)
{
    // The flag changes only the word in the message; the check returns false either way.
    for (const bool missingIsError : {true, false}) {
        SCOPED_TRACE(missingIsError ? "debug build" : "release build");
        const TPicture pictures[] = {Background, MissingBackground, Icon, MissingIcon};
        testing::internal::CaptureStderr();
        EXPECT_FALSE(CheckSkinPictures(pictures, missingIsError));
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string kind = missingIsError ? "error" : "warning";
        EXPECT_NE(said.find(kind + ": the picture :/skin/bakground.png is missing"), std::string::npos)
            << said;
        EXPECT_NE(said.find(kind + ": the picture :/skin/no_icon.png is missing"), std::string::npos) << said;
        // The misspelt name does not contain this one, so a match would mean that a picture which
        // is present was reported.
        EXPECT_EQ(said.find("background.png"), std::string::npos) << said;
    }

    testing::internal::CaptureStderr();
    // With the full list the check succeeds and prints nothing, even in the strict mode.
    EXPECT_TRUE(CheckSkinPictures(AllPictures, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
