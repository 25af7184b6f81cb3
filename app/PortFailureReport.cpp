#include "app/PortFailureReport.h"

#include "serial/PortFailureText.h"
#include "serial/Ucomm.h"

#include <cstdio>
#include <string>

void ReportPortFailure(const TnrComm &comm)
{
    const std::string name = TnrComm::PortName(comm.ComPort());
    const std::string reason = PortFailureReason(comm.LastError(), PermissionHint("dialout"));
    std::fprintf(stderr, "korvana: %s (%s): cannot open: %s\n", name.c_str(), PortDevicePath(name).c_str(),
                 reason.c_str());
}
