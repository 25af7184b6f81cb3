#pragma once
// Writing the pictures and the resource list that compiles them in.

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

// Each returns false, after a message on stderr, when the file cannot be written.
bool SavePng(const QDir &dir, const QString &fileName, const QImage &picture);
bool SaveBytes(const QDir &dir, const QString &fileName, const QByteArray &bytes);
// A .qrc naming `fileNames` (relative to `dir`) under the prefix /skin.
bool SaveResourceList(const QDir &dir, const QString &fileName, const QStringList &fileNames);
