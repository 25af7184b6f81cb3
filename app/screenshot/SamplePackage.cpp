/*
 * Fills a package's contents with fixed data and has BuildPackage turn them into bytes; only the
 * banner comes from outside, from the artwork resources.
 */
#include "app/screenshot/SamplePackage.h"

#include "app/artwork/Artwork.h"
#include "package/PackageBuilder.h"
#include "protocol/Cp1251.h"

#include <QFile>

namespace {

constexpr const char *SampleNotes =
    "KORVANA! M2 — обновление встроенного ПО\r\n"
    "Версия 2.14 от 12.03.2024\r\n"
    "\r\n"
    "Что нового:\r\n"
    " * ускорен обмен по линии RS-232 до 57600 бит/с;\r\n"
    " * исправлена ошибка сохранения настроек при сбое питания;\r\n"
    " * добавлен контроль целостности каждого блока данных;\r\n"
    " * уточнены показания датчика температуры.\r\n"
    "\r\n"
    "Не отключайте прибор до окончания обновления.\r\n";

// An empty string stands for a banner that cannot be opened, and the package is still built.
std::string SampleBanner()
{
    QFile banner(QString::fromLatin1(kSampleBanner.Resource));
    if (!banner.open(QIODevice::ReadOnly))
        return {};
    return banner.readAll().toStdString();
}

} // namespace

std::vector<std::uint8_t> BuildSamplePackage()
{
    PackageContents contents;
    contents.Image.resize(0x1E000);
    // Adding i / 256 makes neighbouring 256-byte pages differ: byte 0 is 0, while byte 256 is
    // (1792 + 1) & 0xFF = 1.
    for (std::size_t i = 0; i < contents.Image.size(); ++i)
        contents.Image[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    contents.Params = {0x12, 0x34, 0x56, 0x78};
    contents.Notes = Utf8ToCp1251(SampleNotes);
    contents.Banner = SampleBanner();
    contents.Key = MakeKey(2024);
    return BuildPackage(contents);
}
