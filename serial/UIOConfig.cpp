// The terminal's CONFIG: the component reads and applies the line settings,
// this window's dialog edits them and the device behind each COM name.

#include "serial/UIO.h"

#include "serial/ConfigDialog.h"
#include "serial/DeviceWatch.h"
#include "serial/PortAssignment.h"
#include "serial/PortFailureText.h"
#include "serial/SerialDevices.h"

#include <memory>
#include <string>

bool TFormIO::EditLineConfig(const std::string &portName, TLineSettings &settings)
{
    TConfigDialog dialog(QString::fromStdString(portName), this);
    dialog.SetSettings(settings);
    dialog.SetCurrentPort(portName, PortFailureText());
    const TDeviceTree &tree = Comm->DeviceTree();
    if (!FDeviceWatchTried)
        SetDeviceMonitor(nullptr);
    dialog.SetDeviceTree(&tree);
    dialog.FollowDevices(FDeviceWatch, [&tree] { return ListSerialPorts(tree); });
    const std::string deviceBefore = PortDevicePath(portName);
    dialog.Assign = [](const std::string &name, const std::string &device) {
        const auto kept = ReadPortAssignments();
        const auto found = kept.find(name);
        if ((found == kept.end() ? std::string() : found->second) == device)
            return std::string();
        std::string error;
        return WritePortAssignment(name, device, error) ? std::string() : error;
    };
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.Settings();
    // Another device behind the port in use, or a port still to open: the port change.
    FPortChangeAfterConfig = PortDevicePath(portName) != deviceBefore || !Comm->Active();
    return true;
}

void TFormIO::bbCFGClick()
{
    FPortChangeAfterConfig = false;
    Comm->ShowConfigDialog();
    if (FPortChangeAfterConfig)
        emit PortChangeWanted();
}

void TFormIO::SetDeviceTree(const TDeviceTree *tree)
{
    Comm->SetDeviceTree(tree);
}

void TFormIO::SetDeviceMonitor(std::unique_ptr<TDeviceMonitor> monitor)
{
    FDeviceWatchTried = true;
    if (!monitor) {
        // No udev (a container): the list is read when the dialog opens.
        std::string error;
        monitor = OpenUdevMonitor(error);
    }
    delete FDeviceWatch;
    FDeviceWatch = new TDeviceWatch(std::move(monitor), this);
}

std::string TFormIO::PortFailureText() const
{
    if (Comm->Active())
        return {};
    return PortFailureReasonCp1251(Comm->LastError(), Comm->OpenedDevice(), Comm->DeviceTree());
}
