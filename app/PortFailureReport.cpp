/*
 * Words a port's failure to open for three places: stderr, the log and the port menu. The first
 * two read the error from the TnrComm, which they leave unchanged; the menu gets its reason
 * ready-made from the caller. The log line and the menu's reason are Windows-1251 bytes.
 */
#include "app/PortFailureReport.h"

#include "serial/ConfigDialog.h"
#include "serial/PortAssignment.h"
#include "serial/PortFailureText.h"
#include "serial/Ucomm.h"

#include <QAction>
#include <QMenu>

#include <cstdio>
#include <string>

void ReportPortFailure(const TnrComm &comm)
{
    const std::string name = TnrComm::PortName(comm.ComPort());
    // Looked up from the name at this call, whereas PortNotOpenLogLine uses the device that comm
    // itself reports.
    const std::string device = PortDevicePath(name);
    const std::string reason = PortFailureReason(comm.LastError(), device);
    if (device.empty())  // the name leads to no device
        std::fprintf(stderr, "korvana: %s: cannot open: %s\n", name.c_str(), reason.c_str());
    else
        std::fprintf(stderr, "korvana: %s (%s): cannot open: %s\n", name.c_str(), device.c_str(),
                     reason.c_str());
}

std::string PortNotOpenLogLine(const TnrComm &comm)
{
    if (comm.Active() || comm.HungUp() || comm.LastError().Error == TPortError::None)
        return {};
    const std::string reason =
        PortFailureReasonCp1251(comm.LastError(), comm.OpenedDevice(), comm.DeviceTree());
    // Escapes fix the Windows-1251 bytes; a Cyrillic literal would come out in the compiler's
    // character set.
    return "\xCF\xEE\xF0\xF2 " + TnrComm::PortName(comm.ComPort())
           + " \xED\xE5 \xEE\xF2\xEA\xF0\xFB\xF2: " + reason + ".";  // "Порт COMn не открыт: " and the reason
}

void ShowPortMenuState(QMenu *menu, int current, const std::string &failureReason)
{
    const QList<QAction *> items = menu->actions();
    // An item's place in the menu is its port number, so an entry inserted ahead would shift the
    // names. A current outside the menu leaves no item marked.
    for (int port = 0; port < items.size(); ++port) {
        const std::string name = TnrComm::PortName(static_cast<TComPort>(port));
        QString text = QString::fromStdString(name) + QStringLiteral(": ") + ComDeviceShown(name);
        if (port == current && !failureReason.empty())
            text += QStringLiteral(u": не открывается: ") + ReasonShown(failureReason);
        items[port]->setChecked(port == current);
        items[port]->setToolTip(text);
        items[port]->setStatusTip(text);
    }
}
