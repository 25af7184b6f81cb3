#include "tools/flash/HeadlessLinkFactory.h"

#include "tools/flash/PortHold.h"

#include <cerrno>

TFlashLinkOpening HeadlessLinkFactory(const TFlashLinkRequest &request)
{
    TFlashLinkOpening opening;
    TPortHold hold = TPortHold::Open(request.Port.Device, request.BaudRate, opening.Error, opening.SystemError);
    if (!hold.Held())
        return opening;
    // The exchange core's headless line is not in this build yet: the port
    // is let go untouched.
    hold.Release();
    opening.Error = TPortError::Other;
    opening.SystemError = ENOSYS;
    return opening;
}
