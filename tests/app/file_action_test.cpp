/*
 * Drives the main window's File action end to end and checks what a load leaves behind: file name,
 * log lines and colour, banner picture and the state of Start. Most tests build a package in
 * memory, write it to the fixture's folder and hand its path to RunFileAction, which works the
 * file dialog; an empty name cancels it, and an optional callback runs while the dialog is open.
 * The banner tests take their expected picture either from the pixels they generated or from
 * DecodeBmp, and some pack the file with the external kvn program first. The signature tests must
 * set the trust folders on the window before the load.
 */
#include "tests/app/AppTestSupport.h"
#include "tests/support/ProcessWatchers.h"

#include "app/BannerPicture.h"
#include "app/Startup.h"
#include "app/StatusLog.h"
#include "package/BmpInfo.h"
#include "package/NotesText.h"
#include "package/PackageLayout.h"
#include "package/PackageSignature.h"
#include "protocol/Cp1251.h"
#include "tests/package/TestPictures.h"

#include <QAbstractProxyModel>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

// Lime is the log colour expected after a refused or cancelled load, Yellow the one after a
// package has loaded, so the colour alone tells the two outcomes apart.
const QColor Lime(0, 255, 0);
const QColor Yellow(255, 255, 0);
// The line a refused load adds at the end of the log; where a reason is given, it stands directly
// above this one.
const QString BadFile = QStringLiteral("Некорректный файл !");

class FileActionTest : public MainWindowTest {
protected:
    // The base set-up comes first and the windows next, because the banner can be read only from
    // an existing main window. It is captured here, before a test loads a package.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        CreateWindows();
        ShowMainWindow();
        FCreationBanner = Main().BannerPicture();
    }

    // Writes the package into the fixture's folder and returns its path. Calls that keep the
    // default name share one path, so a test that needs two files at once must name them.
    QString Package(const TPackageContents &contents, const char *name = "update.kvn")
    {
        return WritePackage(FFilesDir->path(), QString::fromLatin1(name), BuildPackage(contents));
    }

    QStringList Log() const { return StatusLogLines(FormMain->memoNewInfo); }
    QColor LogColour() const { return StatusLogColour(FormMain->memoNewInfo); }

    // The picture the window has before a load; tests compare against it to show that a refused
    // package or an unreadable banner left the picture alone.
    QImage FCreationBanner;
};

// The plain success case, which the refusal tests mirror: notes in the log, Yellow, the package's
// own banner, Start enabled.
TEST_F(FileActionTest, ValidPackageShowsNotesBannerAndEnablesStart)
{
    const TPackageContents contents = SamplePackageContents();
    const QString path = Package(contents);
    RunFileAction(Main(), path);

    EXPECT_EQ(Main().eFileName_News->text(), path);
    EXPECT_EQ(Log(), Utf8Lines(SplitNoteLines(contents.Notes)));
    EXPECT_EQ(LogColour(), Yellow);
    EXPECT_EQ(Main().BannerPicture(), SampleBmpPicture(40, 30));  // at its own size
    EXPECT_TRUE(Main().StartEnabled());
    EXPECT_EQ(Main().Sums()[10], 0x01);
    EXPECT_EQ(Main().Sums()[13], 0xFF);
    // The file as the load's one read found it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(Main().PackageIdentity().Path, path.toStdString());
    EXPECT_EQ(Main().PackageIdentity().Size, static_cast<std::uint64_t>(bytes.size()));
    // QByteArray::toHex gives lower-case digits, so the identity must hold its hash in lower case
    // too.
    EXPECT_EQ(Main().PackageIdentity().Sha256,
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString());
    // Notes and banner went to the window without temporary files.
    EXPECT_EQ(WorkingDirectoryEntries(), QStringList());
}

TEST_F(FileActionTest, BannerLargerThanTheBannerAreaIsClipped)
{
    // 410 x 152 at 8 bits: the colour of index i, and index x + y at (x, y).
    constexpr int width = 410, height = 152, rowBytes = 412;
    // Gives each index its own colour, so a wrong palette entry shows up as a wrong pixel. Index
    // 200 becomes red 200, green 55 and blue 120, since 1400 & 0xFF is 120.
    auto colour = [](int i) { return qRgb(i, 255 - i, (i * 7) & 0xFF); };
    std::vector<std::uint32_t> table;
    // The table takes the colour without the alpha byte that qRgb sets.
    for (int i = 0; i < 256; ++i)
        table.push_back(colour(i) & 0xFFFFFFu);
    // BMP rows are padded to a multiple of 4 bytes, so 410 one-byte pixels take 412. The two spare
    // bytes of a row stay zero.
    std::string pixels(rowBytes * height, '\0');
    QImage expected(400, 150, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // BMP stores the bottom row first: the top row, y = 0, goes to offset 151 * 412 =
            // 62212, and y = 151 goes to offset 0.
            const auto at = static_cast<std::size_t>((height - 1 - y) * rowBytes + x);
            // The index wraps at 256, so x = 255, y = 1 gives 0. Columns 400 to 409 and rows 150
            // and 151 are written to the file but left out of the expected picture, which is how
            // clipping is told from scaling.
            pixels[at] = static_cast<char>((x + y) & 0xFF);
            if (x < 400 && y < 150)
                expected.setPixel(x, y, colour((x + y) & 0xFF));
        }
    TPackageContents contents = SamplePackageContents();
    contents.Banner = WriteBmp({width, height, 8, 0, table, pixels});
    ASSERT_LE(contents.Banner.size(), PackageBannerMaxLength);
    RunFileAction(Main(), Package(contents));
    EXPECT_EQ(Main().BannerPicture(), expected);
}

// kvn packs a true-colour picture as an 8-bit palette BMP; the window shows
// the very colours it was given.
TEST_F(FileActionTest, BannerPackedFromATrueColourBmpShowsItsPicture)
{
    // The picture is exactly the size of the banner area, so neither clipping nor scaling can
    // account for a difference in the comparison below.
    const TRgbPicture picture = pictures::Blocks(400, 150, 40);
    QImage expected(400, 150, QImage::Format_RGB32);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 400; ++x)
            expected.setPixel(x, y, 0xFF000000u | picture.Pixels[static_cast<std::size_t>(y * 400 + x)]);
    const QDir files(FFilesDir->path());
    QFile notes(files.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Banner test\n");
    notes.close();
    QFile image(files.filePath(QStringLiteral("image.bin")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(4096, '\x5A'));
    image.close();
    // Both true-colour depths carry the same picture, so one expected image serves both passes.
    // The BMP is rewritten in each pass, while the package name takes the depth: banner24.kvn,
    // then banner32.kvn.
    for (const std::uint16_t bits : {std::uint16_t{24}, std::uint16_t{32}}) {
        SCOPED_TRACE(bits);
        const std::string bmp = pictures::Bmp(picture, {bits});
        QFile banner(files.filePath(QStringLiteral("banner.bmp")));
        ASSERT_TRUE(banner.open(QIODevice::WriteOnly | QIODevice::Truncate));
        banner.write(bmp.data(), static_cast<qint64>(bmp.size()));
        banner.close();
        const QString package = files.filePath(QStringLiteral("banner%1.kvn").arg(bits));
        QProcess kvn;
        kvn.start(QStringLiteral(KVN_EXECUTABLE),
                  {QStringLiteral("pack"), QStringLiteral("--image"), image.fileName(),
                   QStringLiteral("--params"), QStringLiteral("01020304"), QStringLiteral("--notes"),
                   notes.fileName(), QStringLiteral("--banner"), banner.fileName(), QStringLiteral("-o"),
                   package});
        ASSERT_TRUE(kvn.waitForFinished(30000));
        // The text after << is evaluated only when the check fails, so on success the error output
        // is still unread for the next check.
        ASSERT_EQ(kvn.exitCode(), 0) << kvn.readAllStandardError().toStdString();
        // This message shows that kvn really converted the banner; without it the test could pass
        // on a picture packed unchanged.
        EXPECT_TRUE(kvn.readAllStandardError().contains("packed as an 8-bit palette BMP"));

        RunFileAction(Main(), package);
        EXPECT_EQ(Log(), QStringList{QStringLiteral("Banner test")});
        EXPECT_EQ(Main().BannerPicture(), expected);
        EXPECT_TRUE(Main().StartEnabled());
    }
}

// Returns void because the ASSERT macros need it. A failed one leaves just this function: the
// failure is recorded and the calling test goes on.
void WriteFile(const QString &path, const std::string &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// What the window must show of a banner: DecodeBmp's colours, top-left 400 x 150.
QImage DecodedBanner(const std::string &bmp)
{
    const auto decoded = DecodeBmp(bmp, std::uint64_t{1} << 24);
    // A null image stands for a banner the core cannot decode; callers can check for it before
    // they compare.
    if (!decoded)
        return {};
    // Clips each side on its own and does not scale: 410 x 152 becomes 400 x 150, while 30 x 20
    // stays as it is.
    const int width = std::min(decoded->Width, 400), height = std::min(decoded->Height, 150);
    QImage picture(width, height, QImage::Format_RGB32);
    // The source index steps by the decoded width, not the clipped one. With a width of 410, the
    // pixel at (0, 1) is element 410; stepping by 400 would skew the rows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             0xFF000000u | decoded->Pixels[static_cast<std::size_t>(y * decoded->Width + x)]);
    return picture;
}

// 16 bits with bit fields: a pixel value that changes in every channel.
std::string BitFieldBanner(int width, int height, std::uint32_t headerSize, std::vector<std::uint32_t> masks)
{
    // Two bytes a pixel, rounded up to a multiple of 4: a width of 31 needs 62 bytes and gets 64,
    // a width of 30 needs 60 and gets 60.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 2 + 3) / 4 * 4;
    std::string pixels(rowBytes * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The cast keeps the low 16 bits. In a 410 x 152 banner the last pixel gives 151 * 437
            // + 409 * 13 = 71304, stored as 5768.
            const auto value = static_cast<std::uint16_t>(y * 437 + x * 13);
            const std::size_t at = static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 2;
            // Low byte first, as BMP stores it: at (1, 1) the value is 450, or 0x01C2, written as
            // C2 01. Rows are filled in file order without a flip, which does no harm because the
            // expected picture is decoded from this same file.
            pixels[at] = static_cast<char>(value & 0xFF);
            pixels[at + 1] = static_cast<char>(value >> 8);
        }
    // The file is built first and then given the requested header size, so the pixels and masks
    // are the same for every size tried.
    return pictures::WithHeaderSize(WriteBmp({width, height, 16, 3, std::move(masks), pixels}), headerSize);
}

// Headers of 41 to 128 bytes and masks that Qt's own reader refuses or reads
// otherwise: the window shows each as the package core decodes it.
TEST(PackageBannerPicture, ShowsWhatTheCoreReadsInTheCoresColours)
{
    // Five bits of red, six of green and five of blue, filling the 16-bit pixel without overlap.
    const std::vector<std::uint32_t> rgb565{0xF800, 0x07E0, 0x001F};
    std::vector<std::pair<std::string, std::string>> banners;
    // The sizes go beyond the usual 40, 52, 56, 108 and 124 to odd ones in between and above, with
    // the same pixels throughout, so a failure points at the header handling.
    for (const std::uint32_t headerSize : {40u, 41u, 46u, 51u, 52u, 56u, 64u, 100u, 108u, 124u, 128u})
        banners.emplace_back(std::to_string(headerSize) + "-byte header",
                             BitFieldBanner(30, 20, headerSize, rgb565));
    // The all-ones masks are wider than the 16-bit pixel and overlap each other and blue. In the
    // next entry, 0x8001 joins bits 15 and 0 into one channel, and blue is 0x001E so that it
    // leaves bit 0 to red.
    banners.emplace_back("masks all ones", BitFieldBanner(30, 20, 40, {0xFFFFFFFF, 0xFFFFFFFF, 0x001F}));
    banners.emplace_back("a mask with a gap", BitFieldBanner(30, 20, 56, {0x8001, 0x07E0, 0x001E}));
    banners.emplace_back("larger than the banner", BitFieldBanner(410, 152, 52, rgb565));
    banners.emplace_back(
        "32 bits, 124-byte header",
        pictures::WithHeaderSize(pictures::Bmp(pictures::Gradient(30, 20), {32, true}), 124));
    for (const auto &[name, bmp] : banners) {
        SCOPED_TRACE(name);
        const QImage expected = DecodedBanner(bmp);
        // If the core could not decode the banner, there would be no picture to compare with, and
        // the case would prove nothing.
        ASSERT_FALSE(expected.isNull());
        // Calls the conversion directly, without a window or package, with the same 400 x 150
        // limits that DecodedBanner clips to.
        const std::optional<QImage> shown = PackageBannerPicture(bmp, 400, 150);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(*shown, expected);
    }
}

// kvn packs a banner it reads and that fits as it is; the window then shows
// it, in the colours kvn itself would convert it to.
TEST_F(FileActionTest, BannerKvnPacksAsItIsShowsAsKvnReadsIt)
{
    const QDir files(FFilesDir->path());
    const QString notes = files.filePath(QStringLiteral("notes.txt"));
    const QString image = files.filePath(QStringLiteral("image.bin"));
    const QString banner = files.filePath(QStringLiteral("banner.bmp"));
    WriteFile(notes, "Banner test\n");
    WriteFile(image, std::string(4096, '\x5A'));
    // At 200 x 150 and 16 bits the pixels take 60000 bytes, small enough for the banner limit
    // checked in the loop. The masks 0x7C00, 0x03E0 and 0x001F give five bits to each channel and
    // leave the top bit unused.
    const struct {
        const char *Name;
        std::string Bmp;
    } cases[] = {
        {"52-byte header", BitFieldBanner(200, 150, 52, {0xF800, 0x07E0, 0x001F})},
        {"56-byte header", BitFieldBanner(200, 150, 56, {0x7C00, 0x03E0, 0x001F})},
        {"masks all ones", BitFieldBanner(200, 150, 40, {0xFFFFFFFF, 0x07E0, 0xFFFFFFFF})},
        {"mask 0x8001", BitFieldBanner(200, 150, 108, {0x8001, 0x07E0, 0x001E})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_LE(c.Bmp.size(), PackageBannerMaxLength);
        WriteFile(banner, c.Bmp);
        const QString package = files.filePath(QStringLiteral("banner.kvn"));
        // The package name is the same in each pass, so the old file goes first; otherwise a run
        // that wrote nothing could leave the previous case's package to be loaded.
        QFile::remove(package);
        QProcess kvn;
        kvn.start(QStringLiteral(KVN_EXECUTABLE),
                  {QStringLiteral("pack"), QStringLiteral("--image"), image, QStringLiteral("--params"),
                   QStringLiteral("01020304"), QStringLiteral("--notes"), notes, QStringLiteral("--banner"),
                   banner, QStringLiteral("-o"), package});
        ASSERT_TRUE(kvn.waitForFinished(30000));
        ASSERT_EQ(kvn.exitCode(), 0) << kvn.readAllStandardError().toStdString();
        // Silence is the evidence here: when kvn converts a banner, it says so on this same
        // stream.
        EXPECT_EQ(kvn.readAllStandardError(), QByteArray());  // packed as it is

        RunFileAction(Main(), package);
        EXPECT_EQ(Log(), QStringList{QStringLiteral("Banner test")});
        EXPECT_EQ(Main().BannerPicture(), DecodedBanner(c.Bmp));
    }
}

// With a trusted key, a package passes only with its signature; any other
// takes the design's failure path with a line saying why before it.
TEST_F(FileActionTest, WithTrustedKeysOnlyASignedPackageLoads)
{
    const QDir files(FFilesDir->path());
    ASSERT_TRUE(files.mkpath(QStringLiteral("trust")));
    // The key pair is made anew for the test, so its id is not known in advance and is compared
    // through vendor.Public.Id.
    const TKeyPair vendor = MakeKeyPair();
    auto write = [](const QString &path, const std::string &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    write(files.filePath(QStringLiteral("trust/vendor.pub")), FormatPublicKey(vendor.Public));
    // In the modes a careful administrator gives them, whatever the umask.
    ASSERT_EQ(::chmod(files.filePath(QStringLiteral("trust")).toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(files.filePath(QStringLiteral("trust/vendor.pub")).toLocal8Bit().constData(), 0644), 0);
    Main().SetTrustFoldersForTesting({files.filePath(QStringLiteral("trust")).toStdString()});

    const TPackageContents contents = SamplePackageContents();
    const QString path = Package(contents);
    // Package has already built and written these contents once. The signature matches the file
    // only because BuildPackage gives the same bytes for the same contents.
    const std::vector<std::uint8_t> bytes = BuildPackage(contents);
    const std::string signature =
        FormatSignature(SignBytes(vendor.Secret, std::string(bytes.begin(), bytes.end())));
    // Said holds the start of the expected line, since the unknown-key message goes on with an id.
    // The changed signature keeps its length and final newline and alters just the character
    // before it: 0 becomes 1, anything else becomes 0.
    const struct {
        const char *Name;
        std::string Sig;  // empty: none
        QString Said;
    } refused[] = {
        {"no signature", "", QStringLiteral("Нет подписи: принимаются только подписанные пакеты")},
        {"another key's",
         FormatSignature(SignBytes(MakeKeyPair().Secret, std::string(bytes.begin(), bytes.end()))),
         QStringLiteral("Неизвестный ключ: пакет подписан ключом ")},
        {"a changed signature",
         signature.substr(0, signature.size() - 2) + (signature[signature.size() - 2] == '0' ? "1\n" : "0\n"),
         QStringLiteral("Неверная подпись: пакет не тот, что был подписан")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Name);
        // The signature is looked for beside the package under the same name plus .sig, so the one
        // from the previous case has to go before this one is set up.
        QFile::remove(path + QStringLiteral(".sig"));
        if (!c.Sig.empty())
            write(path + QStringLiteral(".sig"), c.Sig);
        // Start is switched on by hand, so finding it off afterwards proves that the refusal
        // turned it off.
        Main().SetStartEnabledForTesting(true);
        RunFileAction(Main(), path);
        const QStringList log = Log();
        // Guards the index size() - 2 below: a refusal must leave at least the reason and the
        // failure line.
        ASSERT_GE(log.size(), 2);
        EXPECT_TRUE(log[log.size() - 2].startsWith(c.Said)) << log[log.size() - 2].toStdString();
        EXPECT_EQ(log.back(), BadFile);
        EXPECT_EQ(LogColour(), Lime);  // the notes were not shown
        EXPECT_EQ(Main().BannerPicture(), FCreationBanner);
        EXPECT_FALSE(Main().StartEnabled());
    }

    // The same package file with the right signature now loads, which shows that the signature
    // alone caused the refusals above.
    write(path + QStringLiteral(".sig"), signature);
    RunFileAction(Main(), path);
    EXPECT_EQ(Log(), Utf8Lines(SplitNoteLines(contents.Notes)));
    EXPECT_TRUE(Main().StartEnabled());
    EXPECT_EQ(Main().SignatureCheck().KeyId, vendor.Public.Id);
}

// A trust location that someone else could change refuses every package,
// signed or not, with one line saying why before the design's failure line.
TEST_F(FileActionTest, AnUnsafeTrustLocationRefusesThePackage)
{
    const QDir files(FFilesDir->path());
    ASSERT_TRUE(files.mkpath(QStringLiteral("trust")));
    const std::string trust = files.filePath(QStringLiteral("trust")).toStdString();
    const TKeyPair vendor = MakeKeyPair();
    const std::string key = trust + "/vendor.pub";
    {
        // The inner block closes the file at its end, so the key is written out before the window
        // reads it.
        QFile file(QString::fromStdString(key));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(FormatPublicKey(vendor.Public)));
    }
    const TPackageContents contents = SamplePackageContents();
    const QString path = Package(contents);
    const std::vector<std::uint8_t> bytes = BuildPackage(contents);
    {
        QFile file(path + QStringLiteral(".sig"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(
            FormatSignature(SignBytes(vendor.Secret, std::string(bytes.begin(), bytes.end())))));
    }
    // The link unmounted-link points to unmounted/trust, and neither that folder nor its parent is
    // created. A symbolic link can be made without its target.
    const std::string dangling = files.filePath(QStringLiteral("unmounted")).toStdString();
    std::filesystem::create_symlink(dangling + "/trust", dangling + "-link");
    // Each case has one cause: 0777 lets others write to the folder, 0664 lets the group write to
    // the key, and the link case keeps both modes strict. The message names the culprit itself:
    // the folder, the key file or the link.
    const struct {
        const char *Name;
        std::string Folder;
        mode_t FolderMode;
        mode_t KeyMode;
        QString Said;
    } cases[] = {
        {"folder open to all", trust, 0777, 0644,
         QStringLiteral("Доверенные ключи отвергнуты: запись разрешена другим пользователям (%1)")
             .arg(QString::fromStdString(trust))},
        {"key open to the group", trust, 0755, 0664,
         QStringLiteral("Доверенные ключи отвергнуты: запись разрешена другим пользователям (%1)")
             .arg(QString::fromStdString(key))},
        {"folder behind a link that leads nowhere", dangling + "-link", 0755, 0644,
         QStringLiteral("Доверенные ключи отвергнуты: ссылка на папку ключей никуда не ведёт (%1)")
             .arg(QString::fromStdString(dangling + "-link"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both modes are set in each pass, so a case does not inherit the loose mode of the one
        // before it.
        ASSERT_EQ(::chmod(trust.c_str(), c.FolderMode), 0);
        ASSERT_EQ(::chmod(key.c_str(), c.KeyMode), 0);
        Main().SetTrustFoldersForTesting({c.Folder});
        Main().SetStartEnabledForTesting(true);
        RunFileAction(Main(), path);
        const QStringList log = Log();
        ASSERT_GE(log.size(), 2);
        // The whole line is compared, path included, because the paths are known here.
        EXPECT_EQ(log[log.size() - 2], c.Said);
        EXPECT_EQ(log.back(), BadFile);
        EXPECT_EQ(LogColour(), Lime);
        EXPECT_FALSE(Main().StartEnabled());
    }
    // Made safe, the same signed package loads.
    ASSERT_EQ(::chmod(trust.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    Main().SetTrustFoldersForTesting({trust});
    RunFileAction(Main(), path);
    EXPECT_EQ(Log(), Utf8Lines(SplitNoteLines(contents.Notes)));
    EXPECT_TRUE(Main().StartEnabled());
}

// The open dialog lists a package's size and date as a Russian operator
// reads them, whatever locale the system runs in.
TEST_F(FileActionTest, DialogShowsSizesAndDatesInRussian)
{
    const QString path = Package(SamplePackageContents());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QFileInfo file(path);
    QString size, date;
    // The empty name cancels the dialog after the callback has read the cells, so the texts are
    // kept in variables outside it.
    RunFileAction(Main(), QString(), [&](QFileDialog *dialog) {
        dialog->setDirectory(FFilesDir->path());
        auto *files = dialog->findChild<QFileSystemModel *>();
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(files, nullptr);
        ASSERT_NE(view, nullptr);
        // The view shows the proxy's rows, so the file's index is found in the file system model
        // and then mapped. Columns 1 and 3 are size and date.
        const auto row = [&](int column) {
            return dialog->proxyModel()->mapFromSource(files->index(path)).siblingAtColumn(column);
        };
        // The file system model gathers details in the background, so the row may be absent or
        // blank at first; the wait ends when its size has text.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return row(1).isValid() && !row(1).data().toString().isEmpty(); }, 10000));
        size = view->model()->data(row(1)).toString();
        date = view->model()->data(row(3)).toString();
    });
    EXPECT_EQ(size, russian.formattedDataSize(file.size()));
    // Makes sure the Russian text differs from the C locale's, so the check above cannot pass by
    // coincidence.
    EXPECT_NE(size, QLocale::c().formattedDataSize(file.size()));
    EXPECT_EQ(date, russian.toString(file.lastModified(), QLocale::ShortFormat));
}

// A good package is loaded first, so the test also shows what a refusal keeps and what it takes
// back from an earlier success.
TEST_F(FileActionTest, BadTrailerAfterAValidPackage)
{
    RunFileAction(Main(), Package(SamplePackageContents()));
    const QStringList notes = Log();
    ASSERT_TRUE(Main().StartEnabled());

    auto corrupt = BuildPackage(SamplePackageContents());
    corrupt[PackageImageOffset] ^= 0x01;  // a firmware byte, trailer left as it was
    RunFileAction(Main(), WritePackage(FFilesDir->path(), QStringLiteral("bad.kvn"), corrupt));

    EXPECT_EQ(Main().eFileName_News->text(), FFilesDir->filePath(QStringLiteral("bad.kvn")));
    // The refusal adds one line under the earlier notes instead of clearing them, though Start is
    // withdrawn.
    EXPECT_EQ(Log(), notes + QStringList{BadFile});
    EXPECT_EQ(LogColour(), Lime);
    EXPECT_FALSE(Main().StartEnabled());
    EXPECT_EQ(WorkingDirectoryEntries(), QStringList());
}

TEST_F(FileActionTest, ShortFileIsAnIncorrectFile)
{
    auto truncated = BuildPackage(SamplePackageContents());
    truncated.resize(PackageTrailerOffset + 20);  // half of the trailer is missing
    RunFileAction(Main(), WritePackage(FFilesDir->path(), QStringLiteral("short.kvn"), truncated));
    // Nothing was loaded before, so the log still holds its greeting. The extra parentheses keep
    // the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("> Hello, User ;)"), BadFile}));
    EXPECT_FALSE(Main().StartEnabled());
}

// A typed name that names no file is taken by the dialog, with no box of its
// own, and the load reports it as it reports every file it cannot use.
TEST_F(FileActionTest, NameThatDoesNotExistIsAnIncorrectFile)
{
    const QString missing = FFilesDir->filePath(QStringLiteral("no-such-update.kvn"));
    RunFileAction(Main(), missing);
    // The name box shows the chosen path even though the load failed.
    EXPECT_EQ(Main().eFileName_News->text(), missing);
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("> Hello, User ;)"), BadFile}));
    EXPECT_FALSE(Main().StartEnabled());
}

// With Qt's Russian translation the dialog speaks the window's language, and
// the listed file's size, type and date are never cut short.
TEST_F(FileActionTest, DialogInRussianWithWholeDetails)
{
    // The translation has to be in place before the dialog is created, because its buttons get
    // their texts then.
    ASSERT_TRUE(InstallQtTranslation()) << "Qt's Russian translation (qt6-translations-l10n) is missing";
    const QString path = Package(SamplePackageContents());
    RunFileAction(Main(), path, [&](QFileDialog *dialog) {
        const auto buttons = dialog->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        dialog->setDirectory(FFilesDir->path());
        QModelIndex row;
        // Looks through the listed rows again on each try until update.kvn is there and its date
        // has text. The row found is kept in the outer variable for the width check.
        ASSERT_TRUE(WaitFor([&] {
            const QAbstractItemModel *model = list->model();
            for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
                row = model->index(r, 0, list->rootIndex());
                if (row.data().toString() == QStringLiteral("update.kvn"))
                    return !row.siblingAtColumn(3).data().toString().isEmpty();
            }
            return false;
        })) << "the dialog listed no update.kvn";
        // The widths follow the texts as the view lays itself out.
        const auto cutColumns = [&] {
            // Collects the texts wider than their column: a cell that wants 95 pixels in an
            // 80-pixel section counts as cut. Column 0, the name, is left out.
            QStringList cut;
            for (int column = 1; column <= 3; ++column) {
                const QModelIndex cell = row.siblingAtColumn(column);
                if (list->header()->sectionSize(column) < list->sizeHintForIndex(cell).width())
                    cut << cell.data().toString();
            }
            return cut;
        };
        EXPECT_TRUE(WaitFor([&] { return cutColumns().isEmpty(); }))
            << "cut short: " << cutColumns().join(QStringLiteral(", ")).toStdString();
    });
    EXPECT_TRUE(Main().StartEnabled());
}

// Cancelling withdraws Start and turns the log Lime like a refusal, but adds no failure line and
// keeps the notes shown before.
TEST_F(FileActionTest, CancelMakesStartUnavailable)
{
    RunFileAction(Main(), Package(SamplePackageContents()));
    const QStringList notes = Log();
    ASSERT_TRUE(Main().StartEnabled());
    RunFileAction(Main(), QString());
    EXPECT_FALSE(Main().StartEnabled());
    EXPECT_EQ(Log(), notes);
    EXPECT_EQ(LogColour(), Lime);
}

// An empty log is a valid result of a load; Yellow and the enabled Start tell it from a failure.
TEST_F(FileActionTest, EmptyNotesLeaveAnEmptyYellowLog)
{
    TPackageContents contents = SamplePackageContents();
    contents.Notes.clear();
    RunFileAction(Main(), Package(contents));
    EXPECT_EQ(Log(), QStringList());
    EXPECT_EQ(LogColour(), Yellow);
    EXPECT_TRUE(Main().StartEnabled());
}

TEST_F(FileActionTest, NotesLineShowsUpToItsFirstNul)
{
    TPackageContents contents = SamplePackageContents();
    // The length 21 is given because the text holds a NUL; without it the string would end after
    // "sec". The NUL cuts just its own line: "ond" is lost, while "third" still appears.
    contents.Notes = std::string("first\r\nsec\0ond\r\nthird", 21);
    RunFileAction(Main(), Package(contents));
    EXPECT_EQ(Log(), (QStringList{"first", "sec", "third"}));
}

// An unreadable banner does not fail the load: the notes appear and Start is enabled, with the old
// picture kept.
TEST_F(FileActionTest, BannerThatIsNoBitmapKeepsThePreviousPicture)
{
    TPackageContents contents = SamplePackageContents();
    contents.Banner = "this is not a bitmap";
    RunFileAction(Main(), Package(contents));
    EXPECT_EQ(Main().BannerPicture(), FCreationBanner);
    EXPECT_EQ(LogColour(), Yellow);
    EXPECT_TRUE(Main().StartEnabled());
    EXPECT_EQ(WorkingDirectoryEntries(), QStringList());
}

// Unlike a banner that cannot be read, an empty one clears the picture, both the stored image and
// the label's pixmap.
TEST_F(FileActionTest, EmptyBannerDrawsNothing)
{
    TPackageContents contents = SamplePackageContents();
    contents.Banner.clear();
    RunFileAction(Main(), Package(contents));
    EXPECT_TRUE(Main().BannerPicture().isNull());
    EXPECT_TRUE(Main().imgBanner->pixmap().isNull());
    EXPECT_TRUE(Main().StartEnabled());
}

// The package is loaded first because the save takes its bytes from the buffer the load filled.
// Here four bytes from offset 0x8000, or 32768, are written out and read back.
TEST_F(FileActionTest, SaveFileInBufferWritesTheRange)
{
    RunFileAction(Main(), Package(SamplePackageContents()));
    const QString out = FFilesDir->filePath(QStringLiteral("params.bin"));
    EXPECT_TRUE(Main().ProcSaveFileInBuffer(out, 0x8000, 4));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x01\x02\xA0\xFF", 4));
    EXPECT_FALSE(Main().ProcSaveFileInBuffer(out, 256000, 10));  // past the buffer's end
}

}  // namespace

namespace {

// A shown file dialog watches its folder: no dialog, and no watcher, may
// exist while none is shown, and the next dialog opens where the last one
// was left.
TEST_F(FileActionTest, DialogLivesOnlyWhileShownAndKeepsItsFolder)
{
    // Searches the main window's children at all depths, so a dialog that was merely hidden would
    // still be found.
    auto noDialog = [] { return FormMain->findChildren<QFileDialog *>().isEmpty(); };
    EXPECT_TRUE(noDialog()) << "a file dialog exists before File was pressed";
    EXPECT_EQ(InotifyDescriptors(), 0) << "a folder is watched before File was pressed";

    const QString path = Package(SamplePackageContents());
    bool shown = false;
    int watchersWhileShown = 0;
    RunFileAction(Main(), path, [&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->directory().absolutePath(), QDir::currentPath())
            << "the first dialog opens in the working folder";
        shown = dialog->isVisible();
        // Counted inside the callback, while the dialog is open, and checked afterwards. A count
        // above zero gives the zero counts before and after their meaning.
        watchersWhileShown = InotifyDescriptors();
    });
    EXPECT_TRUE(shown);
    EXPECT_GT(watchersWhileShown, 0) << "the count sees no watcher at all";
    EXPECT_TRUE(Main().StartEnabled());
    EXPECT_TRUE(noDialog()) << "the dialog outlived its choice";
    EXPECT_EQ(InotifyDescriptors(), 0) << "a folder is still watched";

    QString openedIn;
    // The second dialog is cancelled; it is opened just to read its starting folder, which must be
    // that of the package chosen before.
    RunFileAction(Main(), QString(),
                  [&](QFileDialog *dialog) { openedIn = dialog->directory().absolutePath(); });
    EXPECT_EQ(openedIn, QFileInfo(path).absolutePath());
    EXPECT_TRUE(noDialog());
}

}  // namespace
