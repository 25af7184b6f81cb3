/*
 * Makes one fixed set of package contents in memory and writes the package built from it to a
 * file.
 */
#include "bench/BenchPackage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

PackageContents BenchPackageContents()
{
    PackageContents contents;
    contents.Image.resize(PackageImageSentSize);
    // The multiplier alone repeats every 256 bytes; the shift changes the pattern each 128. Byte
    // 128 is 16768 ^ 1 cut to 8 bits, 129.
    for (std::size_t i = 0; i < contents.Image.size(); ++i)
        contents.Image[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 7));
    contents.Params = {0x12, 0x34, 0xAB, 0xCD};
    contents.Notes = "bench package\r\nimage of 7680 blocks";
    QImage banner(160, 100, QImage::Format_RGB32);  // 24-bit BMP of 48,054 bytes
    banner.fill(QColor(40, 120, 200));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    banner.save(&buffer, "BMP");
    contents.Banner = bmp.toStdString();
    contents.Key = MakeKey(2024);
    return contents;
}

bool WriteBenchPackage(const QString &path)
{
    const auto bytes = BuildPackage(BenchPackageContents());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    // An error (-1) and a short count both give false.
    return file.write(reinterpret_cast<const char *>(bytes.data()), size) == size;
}
