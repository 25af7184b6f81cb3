#pragma once
// The pictures of the skin, from the artwork resources and by the one list
// of them (app/artwork/Artwork.h). A picture that is missing from the
// resources comes as a plain picture of its designed size, so the window
// keeps its geometry and its logic either way; it is also noted, so tests
// can tell that a window fell back.

#include "app/artwork/Artwork.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <span>

// Makes the artwork resources reachable (they live in a static library).
void InitSkinPictures();

// 32-bit RGB, the format the banner progress paints in; the designed size in
// the flat colour fallback when the resources lack it.
QImage SkinPicture(const TPicture &picture, const QColor &fallback);
// An icon as it is; a null pixmap when the resources lack it.
QPixmap SkinPixmap(const TPicture &picture);

// The resource paths of the pictures that windows asked for and did not get,
// in order, since the start or the last ForgetMissingSkinPictures.
QStringList MissingSkinPictures();
void ForgetMissingSkinPictures();

// Start-up's look at the list: names each picture the resources lack on
// stderr, as an error or as a warning, and answers whether all are there.
bool CheckSkinPictures(std::span<const TPicture> pictures, bool missingIsError);

// A debug build stops at a missing picture; a release build warns and goes on
// with flat colours.
#ifdef NDEBUG
inline constexpr bool MissingPictureStopsStartUp = false;
#else
inline constexpr bool MissingPictureStopsStartUp = true;
#endif
