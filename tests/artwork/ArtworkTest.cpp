#include "app/artwork/Artwork.h"
#include "app/artwork/Luminance.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

struct TExpectedPicture {
    TPicture Listed;
    int Width;  // the designed sizes, written out here on their own
    int Height;
};

QString PathOf(const TPicture &picture)
{
    return QString::fromLatin1(picture.Resource);
}

class ArtworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitArtwork(); }
};

TEST_F(ArtworkTest, EveryPictureLoadsWithItsSize)
{
    const TExpectedPicture pictures[] = {
        {Background, 632, 446}, {File1, 100, 44},         {File2, 100, 44},        {Start1, 138, 40},
        {Start2, 138, 40},      {Exit1, 113, 45},         {Exit2, 113, 45},        {Info1, 44, 58},
        {Info2, 44, 58},        {Info3, 44, 58},          {BannerColor, 400, 150}, {BannerBW, 400, 150},
        {GirlColor, 69, 171},   {GirlBW, 69, 171},        {Icon, 32, 32},          {SendIcon, 30, 30},
        {ReceiveIcon, 30, 30},  {SampleBanner, 400, 150},
    };
    ASSERT_EQ(std::size(pictures), std::size(AllPictures));
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        const TExpectedPicture &picture = pictures[i];
        SCOPED_TRACE(picture.Listed.Resource);
        EXPECT_STREQ(AllPictures[i].Resource, picture.Listed.Resource);
        EXPECT_EQ(picture.Listed.Width, picture.Width);
        EXPECT_EQ(picture.Listed.Height, picture.Height);
        const QImage image(PathOf(picture.Listed));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), picture.Width);
        EXPECT_EQ(image.height(), picture.Height);
    }
}

// The resources hold the list and nothing else: a picture drawn under a name
// the windows do not use would be as wrong as a listed one that is missing.
TEST_F(ArtworkTest, TheResourcesAreExactlyTheList)
{
    QStringList listed;
    for (const TPicture &picture : AllPictures)
        listed << PathOf(picture).section(QLatin1Char('/'), -1);
    QStringList present = QDir(QStringLiteral(":/skin")).entryList(QDir::Files);
    listed.sort();
    present.sort();
    EXPECT_EQ(present, listed);
}

TEST_F(ArtworkTest, SkinPicturesAreOpaqueAndTheIconsAreNot)
{
    for (const TPicture &picture : {Background, File1, Start2, Info3, BannerColor, GirlColor})
        EXPECT_FALSE(QImage(PathOf(picture)).hasAlphaChannel()) << picture.Resource;
    // Round icons need transparent corners.
    EXPECT_EQ(qAlpha(QImage(PathOf(SendIcon)).pixel(0, 0)), 0);
}

// The progress display swaps grey columns for colour ones, so each grey twin
// must be its colour picture's luminance, pixel for pixel.
TEST_F(ArtworkTest, GreyTwinsAreTheLuminanceOfTheirColourPictures)
{
    const std::pair<TPicture, TPicture> twins[] = {{BannerColor, BannerBW}, {GirlColor, GirlBW}};
    for (const auto &[colourPicture, greyPicture] : twins) {
        SCOPED_TRACE(greyPicture.Resource);
        const QImage colour(PathOf(colourPicture));
        const QImage grey(PathOf(greyPicture));
        ASSERT_EQ(colour.size(), grey.size());
        bool colourfulSomewhere = false;
        for (int y = 0; y < grey.height(); y += 7) {
            for (int x = 0; x < grey.width(); x += 5) {
                const QRgb g = grey.pixel(x, y);
                const QRgb c = colour.pixel(x, y);
                ASSERT_EQ(qRed(g), qGreen(g)) << x << "," << y;
                ASSERT_EQ(qGreen(g), qBlue(g)) << x << "," << y;
                ASSERT_EQ(qRed(g), Luminance(c)) << x << "," << y;
                colourfulSomewhere |= qRed(c) != qBlue(c);
            }
        }
        EXPECT_TRUE(colourfulSomewhere);
    }
}

TEST_F(ArtworkTest, SampleBannerIsAnIndexedBmpThatFitsAPackage)
{
    QFile file(PathOf(SampleBanner));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 54);
    EXPECT_LE(bytes.size(), 65532);
    EXPECT_TRUE(bytes.startsWith("BM"));
    // The file header's size field and the bit depth of the info header.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 2), static_cast<quint32>(bytes.size()));
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 8u);

    const QImage picture = QImage::fromData(bytes, "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(400, 150));
    // It must not be mistaken for the built-in banner.
    const QImage builtIn(PathOf(BannerColor));
    EXPECT_NE(picture.convertToFormat(QImage::Format_RGB888), builtIn.convertToFormat(QImage::Format_RGB888));
}

}  // namespace
