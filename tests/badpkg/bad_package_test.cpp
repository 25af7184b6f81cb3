// Malformed update packages chosen through the File action. Every file gets
// its defined outcome in the status log, the right Start state and banner, no
// crash and no out-of-bounds access, and the working directory stays exactly
// as it was.

#include "tests/app/AppTestSupport.h"
#include "tests/package/FillSeed.h"
#include "tests/package/RleBmp.h"

#include "app/StatusLog.h"
#include "package/Package.h"
#include "protocol/Cp1251.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <ostream>

namespace {

using namespace std::string_literals;
using TBytes = std::vector<std::uint8_t>;

const QColor Lime(0, 255, 0);
const QColor Yellow(255, 255, 0);
const QString BadFile = QStringLiteral("Некорректный файл !");

// --- packages ---

void PutInt32LE(TBytes &bytes, std::size_t offset, std::int32_t value)
{
    const auto number = static_cast<std::uint32_t>(value);
    for (unsigned i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(number >> (8 * i));
}

// Descrambles a built package, lets edit change the plain bytes, scrambles it
// again and writes a matching trailer: the odd contents still verify.
TBytes Edited(TBytes package, const std::function<void(TBytes &)> &edit)
{
    ScrambleRegions(package);
    edit(package);
    ScrambleRegions(package);
    WriteTrailer(package);
    return package;
}

TBytes Sample()
{
    return BuildPackage(SamplePackageContents());
}

TBytes WithNotesLength(std::int32_t length)
{
    return Edited(Sample(), [length](TBytes &plain) { PutInt32LE(plain, PackageNotesOffset, length); });
}

TBytes WithBannerLength(std::int32_t length)
{
    return Edited(Sample(), [length](TBytes &plain) { PutInt32LE(plain, PackageBannerOffset, length); });
}

TBytes WithBanner(std::string banner)
{
    TPackageContents contents = SamplePackageContents();
    contents.Banner = std::move(banner);
    return BuildPackage(contents);
}

TBytes WithNotes(std::string notes)
{
    TPackageContents contents = SamplePackageContents();
    contents.Notes = std::move(notes);
    return BuildPackage(contents);
}

std::string PngBytes()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string TruncatedBmp()
{
    const std::string whole = SamplePackageContents().Banner;
    return whole.substr(0, whole.size() / 2);
}

// A 40 x 15 RLE8 banner whose stream sets its bottom `rows` rows, each a
// run of index row + 1, and then ends; with all 15 rows it is whole.
std::string Rle8Banner(int rows, bool endOfBitmap = true)
{
    std::string stream;
    for (int row = 0; row < rows; ++row)
        stream += rle::Bytes({40, row + 1, 0, 0});
    if (endOfBitmap)
        stream += rle::Bytes({0, 1});
    return rle::Bmp(40, 15, 8, stream);
}

// What the window draws for Rle8Banner(rows): the rows the stream left out
// are colour index 0.
QImage Rle8BannerPicture(int rows)
{
    QImage picture(40, 15, QImage::Format_RGB32);
    for (int top = 0; top < 15; ++top) {
        const int row = 14 - top;
        const std::uint32_t colour = rle::Colour(row < rows ? static_cast<unsigned>(row + 1) : 0u);
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, top, 0xFF000000u | colour);
    }
    return picture;
}

std::string HalfOfAWholeRle8Banner()
{
    const std::string whole = rle::Bmp(400, 150, 8, rle::Rle8Picture(400, 150));
    return whole.substr(0, whole.size() / 2);
}

// The last line of the buffer, ending at its very last byte; the file goes
// on past the buffer with bytes that must never be read.
constexpr std::string_view LastBufferLine = "END-OF-BUFFER";
constexpr std::string_view PastTheBuffer = "\r\nNOT-READ";

TBytes NotesReachingPastTheBuffer(std::int32_t length)
{
    return Edited(Sample(), [length](TBytes &plain) {
        PutInt32LE(plain, PackageNotesOffset, length);
        plain.resize(PackageBufferSize, 'x');
        const std::string tail = "\r\n" + std::string(LastBufferLine);
        std::copy(tail.begin(), tail.end(), plain.end() - static_cast<std::ptrdiff_t>(tail.size()));
        plain.insert(plain.end(), PastTheBuffer.begin(), PastTheBuffer.end());
    });
}

// Notes that fill their region to the last byte and a length that reaches
// 6 bytes further: the banner's length field and the "BM" of its bitmap. The
// banner is padded to a length whose two low bytes read "OK"; its third is 0x00
// and ends the shown line.
constexpr std::int32_t BannerLengthReadingOk = 0x4B4F;

TPackageContents NotesFillingTheirRegion()
{
    TPackageContents contents = SamplePackageContents();
    std::string notes;
    while (notes.size() + 12 < PackageNotesMaxLength)
        notes += "0123456789\r\n";
    notes += "LAST:";
    notes.resize(PackageNotesMaxLength, '-');
    contents.Notes = notes;
    contents.Banner.resize(static_cast<std::size_t>(BannerLengthReadingOk), '\0');
    return contents;
}

TBytes NotesBeyondTheirRegion()
{
    return Edited(BuildPackage(NotesFillingTheirRegion()), [](TBytes &plain) {
        PutInt32LE(plain, PackageNotesOffset, static_cast<std::int32_t>(PackageNotesMaxLength + 6));
    });
}

QStringList ShownLines(std::string_view text)
{
    QStringList lines;
    for (const auto &line : SplitNoteLines(text))
        lines.append(QString::fromStdString(Cp1251ToUtf8(line.substr(0, line.find('\0')))));
    return lines;
}

// --- the files the dialog is given ---

QString Write(const QString &dir, const TBytes &bytes)
{
    return WritePackage(dir, QStringLiteral("odd.kvn"), bytes);
}

QString MakeFifo(const QString &dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("fifo.kvn"));
    if (mkfifo(QFile::encodeName(path).constData(), 0644) != 0)
        ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    return path;
}

// A package that would verify, with no read permission. With permission
// checks overridden (root) it stays readable: the row is skipped then.
QString MakeUnreadable(const QString &dir)
{
    const QString path = Write(dir, Sample());
    chmod(QFile::encodeName(path).constData(), 0);
    return path;
}

bool Readable(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A package one byte short, loaded with a fill seeded to hold the very byte
// it lacks: the buffer then holds the whole package, which once verified in
// one load of 255. The seed is printed for a replay (KORVANA_TEST_SEED).
QString OneByteShortWithTheFillSupplyingIt(const QString &dir)
{
    TBytes bytes = Sample();
    const std::size_t missing = PackageMinimumSize - 1;
    const std::uint32_t seed = fillseed::Holding(missing, bytes[missing], fillseed::Base());
    std::cout << "fill seed " << seed << " (search from KORVANA_TEST_SEED=" << fillseed::Base() << ")\n";
    auto filled = std::make_unique<TPackageBuffer>();
    FillWithRandomBytes(*filled, seed);
    EXPECT_EQ((*filled)[missing], bytes[missing]);
    SetLoadFillSeedForTesting(seed);  // the fixture returns the fill to the clock
    bytes.pop_back();
    return Write(dir, bytes);
}

// --- the table ---

enum class TLogOutcome {
    Incorrect,  // the earlier lines, then "Некорректный файл !", lime; Start unavailable
    Notes,      // the package's notes replace the log, yellow; Start available
};

enum class TBannerOutcome {
    Kept,     // the picture shown before the file was chosen
    Package,  // the odd package's own bitmap
    Empty,    // an empty picture
    Drawn,    // the picture of the row's ExpectedBanner
};

// The file reaches the load in another form than the dialog saw it.
enum class TAfterChoice {
    Nothing,
    BecomesDirectory,  // the dialog never accepts a directory, so one takes the file's place
};

struct TMalformedFile {
    const char *Name;
    std::function<QString(const QString &dir)> Make;  // writes the file into dir, returns its path
    TLogOutcome Log;
    TBannerOutcome Banner;
    std::function<void(const QStringList &log)> CheckNotes = {};  // for TLogOutcome::Notes
    TAfterChoice After = TAfterChoice::Nothing;
    bool DeniedByModeAlone = false;               // skipped where permission checks are overridden
    std::function<QImage()> ExpectedBanner = {};  // for TBannerOutcome::Drawn
};

void PrintTo(const TMalformedFile &row, std::ostream *out)
{
    *out << row.Name;
}

std::function<QString(const QString &)> FileOf(std::function<TBytes()> bytes)
{
    return [bytes = std::move(bytes)](const QString &dir) { return Write(dir, bytes()); };
}

std::function<void(const QStringList &)> NotesAre(QStringList expected)
{
    return [expected = std::move(expected)](const QStringList &log) { EXPECT_EQ(log, expected); };
}

QStringList SampleNotes()
{
    return ShownLines(SamplePackageContents().Notes);
}

const TMalformedFile MalformedFiles[] = {
    {"Empty", FileOf([] { return TBytes(); }), TLogOutcome::Incorrect, TBannerOutcome::Kept},
    {"OneByte", FileOf([] { return TBytes{0x00}; }), TLogOutcome::Incorrect, TBannerOutcome::Kept},
    {"TrailerOnly", FileOf([] {
         const TBytes whole = Sample();
         return TBytes(whole.begin() + PackageTrailerOffset, whole.begin() + PackageMinimumSize);
     }),
     TLogOutcome::Incorrect, TBannerOutcome::Kept},
    {"OneByteShort", OneByteShortWithTheFillSupplyingIt, TLogOutcome::Incorrect, TBannerOutcome::Kept},
    {"LongerThanTheBuffer", FileOf([] {
         TBytes bytes = Sample();
         bytes.resize(PackageBufferSize + 40000, 0xA5);
         return bytes;
     }),
     TLogOutcome::Notes, TBannerOutcome::Package, NotesAre(SampleNotes())},

    {"NegativeNotesLength", FileOf([] { return WithNotesLength(-1); }), TLogOutcome::Notes,
     TBannerOutcome::Package, NotesAre({})},
    {"MostNegativeNotesLength", FileOf([] { return WithNotesLength(INT_MIN); }), TLogOutcome::Notes,
     TBannerOutcome::Package, NotesAre({})},
    {"NegativeBannerLength", FileOf([] { return WithBannerLength(-5); }), TLogOutcome::Notes,
     TBannerOutcome::Empty, NotesAre(SampleNotes())},
    {"NotesReachingPastTheBuffer", FileOf([] { return NotesReachingPastTheBuffer(INT_MAX); }),
     TLogOutcome::Notes, TBannerOutcome::Package,
     [](const QStringList &log) {
         const QStringList notes = SampleNotes();
         ASSERT_GT(log.size(), notes.size());
         EXPECT_EQ(log.mid(0, notes.size()), notes);
         EXPECT_EQ(log.last(), QString::fromLatin1(LastBufferLine.data(), LastBufferLine.size()));
         EXPECT_FALSE(log.join('\n').contains(QStringLiteral("NOT-READ")));
     }},
    {"NotesJustPastTheBuffer", FileOf([] {
         return NotesReachingPastTheBuffer(
             static_cast<std::int32_t>(PackageBufferSize - PackageNotesTextOffset + 1));
     }),
     TLogOutcome::Notes, TBannerOutcome::Package,
     [](const QStringList &log) {
         ASSERT_FALSE(log.isEmpty());
         EXPECT_EQ(log.last(), QString::fromLatin1(LastBufferLine.data(), LastBufferLine.size()));
     }},
    {"BannerReachingPastTheBuffer", FileOf([] { return WithBannerLength(INT_MAX); }), TLogOutcome::Notes,
     TBannerOutcome::Package, NotesAre(SampleNotes())},
    {"NotesBeyondTheirRegion", FileOf(NotesBeyondTheirRegion), TLogOutcome::Notes, TBannerOutcome::Package,
     [](const QStringList &log) {
         QStringList expected = ShownLines(NotesFillingTheirRegion().Notes);
         expected.last() += QStringLiteral("OK");
         EXPECT_EQ(log, expected);
     }},
    {"BannerBeyondItsRegion",
     FileOf([] { return WithBannerLength(static_cast<std::int32_t>(PackageBannerMaxLength + 5000)); }),
     TLogOutcome::Notes, TBannerOutcome::Package, NotesAre(SampleNotes())},

    {"BannerIsAPng", FileOf([] { return WithBanner(PngBytes()); }), TLogOutcome::Notes, TBannerOutcome::Kept,
     NotesAre(SampleNotes())},
    {"BannerIsATruncatedBmp", FileOf([] { return WithBanner(TruncatedBmp()); }), TLogOutcome::Notes,
     TBannerOutcome::Kept, NotesAre(SampleNotes())},
    {"BannerIsACutOffRle8", FileOf([] { return WithBanner(Rle8Banner(15, false)); }), TLogOutcome::Notes,
     TBannerOutcome::Kept, NotesAre(SampleNotes())},
    {"BannerIsHalfOfAnRle8", FileOf([] { return WithBanner(HalfOfAWholeRle8Banner()); }), TLogOutcome::Notes,
     TBannerOutcome::Kept, NotesAre(SampleNotes())},
    {"BannerIsAWholeRle8", FileOf([] { return WithBanner(Rle8Banner(15)); }), TLogOutcome::Notes,
     TBannerOutcome::Drawn, NotesAre(SampleNotes()), TAfterChoice::Nothing, false,
     [] { return Rle8BannerPicture(15); }},
    {"BannerRle8EndsEarly", FileOf([] { return WithBanner(Rle8Banner(4)); }), TLogOutcome::Notes,
     TBannerOutcome::Drawn, NotesAre(SampleNotes()), TAfterChoice::Nothing, false,
     [] { return Rle8BannerPicture(4); }},
    {"NotesWithNulAndLoneLineBreaks",
     FileOf([] { return WithNotes("one\rtwo\nthr\0ee\r\n\0hidden\n\r\nlast\0"s); }), TLogOutcome::Notes,
     TBannerOutcome::Package, NotesAre({"one", "two", "thr", "", "", "last"})},

    {"Directory",
     FileOf(Sample),
     TLogOutcome::Incorrect,
     TBannerOutcome::Kept,
     {},
     TAfterChoice::BecomesDirectory},
    {"Fifo", MakeFifo, TLogOutcome::Incorrect, TBannerOutcome::Kept},
    {"NoReadPermission",
     MakeUnreadable,
     TLogOutcome::Incorrect,
     TBannerOutcome::Kept,
     {},
     TAfterChoice::Nothing,
     true},
};

// --- the fixture ---

// Name -> contents of every entry; directories have empty contents.
using TDirectorySnapshot = QMap<QString, QByteArray>;

TDirectorySnapshot Snapshot(const QString &path)
{
    TDirectorySnapshot entries;
    const QDir dir(path);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        entries.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return entries;
}

class BadPackageTest : public MainWindowTest, public ::testing::WithParamInterface<TMalformedFile> {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Names the window might use for its own files: they must survive as they are.
        WritePackage(FWorkDir->path(), QStringLiteral("~1.TXT"), {'n', 'o', 't', 'e', 's'});
        WritePackage(FWorkDir->path(), QStringLiteral("~2.BMP"), {'B', 'M'});
        WritePackage(FWorkDir->path(), QStringLiteral("operator.kvn"), Sample());
        CreateWindows();
        ShowMainWindow();

        // A good package first, so that there are earlier lines and a picture to keep.
        TPackageContents reference = SamplePackageContents();
        reference.Notes = "Reference notes\r\nsecond line";
        reference.Banner = SampleBmp(24, 16);
        RunFileAction(Main(),
                      WritePackage(FFilesDir->path(), QStringLiteral("good.kvn"), BuildPackage(reference)));
        ASSERT_TRUE(Main().StartEnabled());
        ASSERT_EQ(Log(), (QStringList{"Reference notes", "second line"}));
        FEarlierBanner = Main().BannerPicture();
        ASSERT_EQ(FEarlierBanner, SampleBmpPicture(24, 16));
    }

    QStringList Log() const { return StatusLogLines(FormMain->memoNewInfo); }
    QColor LogColour() const { return StatusLogColour(FormMain->memoNewInfo); }

    void TearDown() override
    {
        SetLoadFillSeedForTesting(std::nullopt);
        MainWindowTest::TearDown();
    }

    QImage FEarlierBanner;
};

TEST_P(BadPackageTest, HasItsDefinedOutcome)
{
    const TMalformedFile &row = GetParam();
    const QString path = row.Make(FFilesDir->path());
    if (row.DeniedByModeAlone && Readable(path))
        GTEST_SKIP() << "permission checks are overridden for this user (root): a file with mode "
                        "000 stays readable; the FIFO row covers an unreadable file";

    std::function<void(QFileDialog *)> whenShown;
    if (row.After == TAfterChoice::BecomesDirectory) {
        whenShown = [path](QFileDialog *dialog) {
            QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [path] {
                QFile::remove(path);
                QDir().mkdir(path);
            });
        };
    }

    const QStringList earlierLines = Log();
    const TDirectorySnapshot workingDirectory = Snapshot(FWorkDir->path());

    RunFileAction(Main(), path, whenShown);

    EXPECT_EQ(Main().eFileName_News->text(), path);  // the dialog accepted the file
    if (row.After == TAfterChoice::BecomesDirectory) {
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
    switch (row.Log) {
    case TLogOutcome::Incorrect:
        EXPECT_EQ(Log(), earlierLines + QStringList{BadFile});
        EXPECT_EQ(LogColour(), Lime);
        EXPECT_FALSE(Main().StartEnabled());
        break;
    case TLogOutcome::Notes:
        row.CheckNotes(Log());
        EXPECT_EQ(LogColour(), Yellow);
        EXPECT_TRUE(Main().StartEnabled());
        break;
    }
    switch (row.Banner) {
    case TBannerOutcome::Kept: EXPECT_EQ(Main().BannerPicture(), FEarlierBanner); break;
    case TBannerOutcome::Package:
        EXPECT_EQ(Main().BannerPicture(), SampleBmpPicture(40, 30));  // the sample's banner
        break;
    case TBannerOutcome::Empty: EXPECT_TRUE(Main().BannerPicture().isNull()); break;
    case TBannerOutcome::Drawn: EXPECT_EQ(Main().BannerPicture(), row.ExpectedBanner()); break;
    }
    EXPECT_EQ(Snapshot(FWorkDir->path()), workingDirectory);
}

INSTANTIATE_TEST_SUITE_P(MalformedFiles, BadPackageTest, ::testing::ValuesIn(MalformedFiles),
                         [](const ::testing::TestParamInfo<TMalformedFile> &entry) {
                             return std::string(entry.param.Name);
                         });

}  // namespace
