#include "app/PortFailureReport.h"

#include "serial/PortAssignment.h"
#include "serial/PortFailureText.h"
#include "serial/Ucomm.h"

#include <cstdio>
#include <string>

void ReportPortFailure(const TnrComm &comm)
{
    const std::string name = TnrComm::PortName(comm.ComPort());
    const std::string device = PortDevicePath(name);
    const std::string reason = PortFailureReason(comm.LastError(), device);
    std::fprintf(stderr, "korvana: %s (%s): cannot open: %s\n", name.c_str(), device.c_str(), reason.c_str());
}
