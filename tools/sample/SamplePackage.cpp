/*
 * Fills in the sample packages' contents and writes a built package to disk. The simulator's
 * sample starts as the ordinary one and differs only in its notes. Both notes are kept as UTF-8
 * and converted to Windows-1251 when the contents are made, while the image and banner pixels are
 * computed from byte positions.
 */
#include "tools/sample/SamplePackage.h"

#include "package/BmpInfo.h"
#include "protocol/Cp1251.h"

#include <fstream>

namespace {

constexpr const char *SampleNotesUtf8 =
    "KORVANA! M2 — обновление встроенного ПО\r\n"
    "Версия 2.14 от 12.03.2024\r\n"
    "\r\n"
    "Что нового:\r\n"
    " * ускорен обмен по линии RS-232 до 57600 бит/с;\r\n"
    " * исправлена ошибка сохранения настроек при сбое питания;\r\n"
    " * добавлен контроль целостности каждого блока данных;\r\n"
    " * уточнены показания датчика температуры.\r\n"
    "\r\n"
    "Не отключайте прибор до окончания обновления.";

// Lines short enough for the status log not to wrap them.
constexpr const char *SimulatorNotesUtf8 =
    "SAMPLE PACKAGE for korvana-sim, the simulated device.\r\n"
    "It is not firmware: its image is a test pattern.\r\n"
    "Never write it into a real device.\r\n"
    "\r\n"
    "ОБРАЗЕЦ ПАКЕТА для korvana-sim, имитатора прибора.\r\n"
    "Это не прошивка: образ в нём — тестовый шаблон.\r\n"
    "Не записывайте его в настоящий прибор.";

}  // namespace

TPackageContents SimulatorSampleContents()
{
    TPackageContents contents = SamplePackageContents();
    contents.Notes = Utf8ToCp1251(SimulatorNotesUtf8);
    return contents;
}

TPackageContents SamplePackageContents()
{
    TPackageContents contents;
    contents.Image.resize(PackageImageSentSize);
    // 256 * 7 is a multiple of 256, so i * 7 alone would repeat every 256 bytes; i / 256 shifts
    // each such run by one. Byte 0 is 0, byte 1 is 7 and byte 256 is 1.
    for (std::size_t i = 0; i < contents.Image.size(); ++i)
        contents.Image[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    contents.Params = {0x01, 0x02, 0xA0, 0xFF};
    contents.Notes = Utf8ToCp1251(SampleNotesUtf8);
    contents.Banner = SampleBmp(40, 30);
    contents.Key = MakeKey(2024);
    return contents;
}

std::string SampleBmp(std::int32_t width, std::int32_t height, std::uint16_t bits)
{
    std::vector<std::uint32_t> greys;
    if (bits == 8)
        for (std::uint32_t i = 0; i < 256; ++i)
            greys.push_back(i * 0x010101u);
    // BMP rows are padded to a multiple of 4 bytes: 30 pixels at 24 bits take 90 bytes, rounded up
    // to 92.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t{3};
    std::string pixels(rowBytes * static_cast<std::size_t>(height), '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>(i & 0xFF);
    return WriteBmp({width, height, bits, 0, greys, pixels});
}

bool WritePackageFile(const std::string &path, const TPackageContents &contents)
{
    // Built before the file is opened, so that an exception leaves an existing file at path as it
    // was.
    const std::vector<std::uint8_t> bytes = BuildPackage(contents);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // close() writes out what is still buffered, so only now does fail() cover the whole file. A
    // failed open shows here too.
    return !out.fail();
}
