#include "app/artwork/Artwork.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, so it must
// be expanded outside of any namespace.
static void InitArtworkResource()
{
    Q_INIT_RESOURCE(artwork);
}

void InitArtwork()
{
    InitArtworkResource();
}
