/*
 * Builds one listing line for a port from what the serial layer found: the path, then a link's
 * target or a device's facts, then the access verdict.
 */
#include "tools/flash/PortListing.h"

#include "cli/DisplayText.h"
#include "serial/PortFailureText.h"

std::string PortListLine(const TListedPort &port)
{
    std::string line = EscapeForDisplay(port.Path);
    if (port.Kind == TPortKind::ById) {
        line += " -> " + EscapeForDisplay(port.Target);
    } else {
        std::string facts = PortKindText(port.Kind);
        for (const std::string &fact : {port.Driver, port.UsbId})
            if (!fact.empty())
                facts += ", " + EscapeForDisplay(fact);
        // A negative value means no timer is known and the line says nothing of one; 0 ms is a
        // real value and is printed.
        if (port.LatencyTimerMs >= 0)
            facts += ", latency timer " + std::to_string(port.LatencyTimerMs) + " ms";
        line += " (" + facts + ")";
    }
    line += ": ";
    switch (port.Access) {
    case TPortAccess::MayOpen: line += "may open"; break;
    case TPortAccess::NoPermission: line += "no permission; " + PermissionHint(port.Group); break;
    case TPortAccess::Missing: line += "not there"; break;
    }
    return line;
}
