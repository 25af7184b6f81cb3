/*
 * Writes the generated files into a given directory and turns each failure into one message on
 * stderr and a false result. The resource list is built in memory and saved by the same routine as
 * other raw bytes.
 */
#include "app/artwork/generator/OutputFiles.h"

#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns false so that callers can report and fail in one statement.
bool Report(const QString &path, const QString &why)
{
    std::fprintf(stderr, "korvana-artgen: cannot write %s: %s\n", qPrintable(path), qPrintable(why));
    return false;
}

}  // namespace

bool SavePng(const QDir &dir, const QString &fileName, const QImage &picture)
{
    const QString path = dir.filePath(fileName);
    QImageWriter writer(path, "png");
    if (!writer.write(picture))
        return Report(path, writer.errorString());
    return true;
}

bool SaveBytes(const QDir &dir, const QString &fileName, const QByteArray &bytes)
{
    const QString path = dir.filePath(fileName);
    QSaveFile file(path);
    // The checks run in order and stop at the first failure. QSaveFile replaces the target only in
    // commit(), so an empty input or a short write leaves an existing file untouched.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.commit())
        return Report(path, bytes.isEmpty() ? QStringLiteral("nothing to write") : file.errorString());
    return true;
}

bool SaveResourceList(const QDir &dir, const QString &fileName, const QStringList &fileNames)
{
    QByteArray text;
    {
        // The stream buffers its output; closing this block destroys it and flushes the rest into
        // `text` before that is saved.
        QTextStream out(&text);
        out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/skin\">\n";
        for (const QString &name : fileNames)
            out << "    <file>" << name << "</file>\n";
        out << "</qresource>\n</RCC>\n";
    }
    return SaveBytes(dir, fileName, text);
}
