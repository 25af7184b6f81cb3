// The device monitor on libudev: a netlink socket that udev writes to after
// it has handled an event.

#include "serial/DeviceMonitor.h"

#include <cerrno>
#include <cstring>
#include <libudev.h>

namespace {

// Lets a unique_ptr own any of the three libudev handles: the overload matching the pointer type
// drops the one reference held. unique_ptr doesn't call it for null.
struct TUdevUnref {
    void operator()(udev *context) const { udev_unref(context); }
    void operator()(udev_monitor *monitor) const { udev_monitor_unref(monitor); }
    void operator()(udev_device *device) const { udev_device_unref(device); }
};

// libudev answers null for a missing value, and building a std::string from null is undefined, so
// null becomes an empty string here.
std::string Text(const char *value)
{
    return value ? std::string(value) : std::string();
}

// Anything but "add" and "remove" counts as Changed, including "change", "bind" and an empty
// action.
TDeviceEvent::TAction ActionOf(const std::string &action)
{
    if (action == "add")
        return TDeviceEvent::TAction::Added;
    if (action == "remove")
        return TDeviceEvent::TAction::Removed;
    return TDeviceEvent::TAction::Changed;
}

// Climbs from the tty to the USB device above it and joins its two ids: "1a2b" and "3c4d" give
// "1a2b:3c4d". The result is empty for a port that isn't on USB, or when either id can't be read.
std::string UsbIdOf(udev_device *device)
{
    // The parent is borrowed from device and lives as long as it does, so it must not be
    // unreferenced.
    udev_device *usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (!usb)
        return {};
    const std::string vendor = Text(udev_device_get_sysattr_value(usb, "idVendor"));
    const std::string product = Text(udev_device_get_sysattr_value(usb, "idProduct"));
    return vendor.empty() || product.empty() ? std::string() : vendor + ":" + product;
}

class TUdevMonitor final : public TDeviceMonitor {
public:
    TUdevMonitor(std::unique_ptr<udev, TUdevUnref> context, std::unique_ptr<udev_monitor, TUdevUnref> monitor)
        : FContext(std::move(context)), FMonitor(std::move(monitor))
    {
    }

    // The descriptor still belongs to the monitor: callers may wait on it but must not close it.
    int Descriptor() const override { return udev_monitor_get_fd(FMonitor.get()); }

    std::vector<TDeviceEvent> ReadEvents() override
    {
        // The socket is non-blocking: receive returns null once none waits.
        std::vector<TDeviceEvent> events;
        // Each pass owns its device and releases it at the end, also on continue.
        while (const std::unique_ptr<udev_device, TUdevUnref> device{
            udev_monitor_receive_device(FMonitor.get())}) {
            const char *node = udev_device_get_devnode(device.get());
            if (!node)
                continue;
            TDeviceEvent event;
            event.Action = ActionOf(Text(udev_device_get_action(device.get())));
            // Copied, because the node's text belongs to the device released at the end of this
            // pass.
            event.Node = node;
            for (udev_list_entry *link = udev_device_get_devlinks_list_entry(device.get()); link;
                 link = udev_list_entry_get_next(link))
                event.Links.push_back(Text(udev_list_entry_get_name(link)));
            event.UsbId = UsbIdOf(device.get());
            events.push_back(std::move(event));
        }
        return events;
    }

private:
    // Declared before FMonitor so that it is destroyed after it.
    std::unique_ptr<udev, TUdevUnref> FContext;
    std::unique_ptr<udev_monitor, TUdevUnref> FMonitor;
};

}  // namespace

bool DeviceManagerRuns()
{
    const std::unique_ptr<udev, TUdevUnref> context{udev_new()};
    if (!context)
        return false;
    udev_queue *queue = udev_queue_new(context.get());
    if (!queue)
        return false;
    const bool active = udev_queue_get_udev_is_active(queue) != 0;
    udev_queue_unref(queue);
    return active;
}

// On failure returns null with the reason in error, and the unique_ptrs release whatever was
// already opened. On success error is left untouched.
std::unique_ptr<TDeviceMonitor> OpenUdevMonitor(std::string &error)
{
    std::unique_ptr<udev, TUdevUnref> context{udev_new()};
    if (!context) {
        error = "udev is not available";
        return nullptr;
    }
    std::unique_ptr<udev_monitor, TUdevUnref> monitor{udev_monitor_new_from_netlink(context.get(), "udev")};
    if (!monitor) {
        error = std::string("cannot listen to udev: ") + std::strerror(errno);
        return nullptr;
    }
    // libudev returns a negative errno.
    if (const int status = udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "tty", nullptr);
        status < 0) {
        error = std::string("cannot listen to udev: ") + std::strerror(-status);
        return nullptr;
    }
    // Enabled only after the filter is set, so events of other subsystems don't queue up on the
    // socket.
    if (const int status = udev_monitor_enable_receiving(monitor.get()); status < 0) {
        error = std::string("cannot listen to udev: ") + std::strerror(-status);
        return nullptr;
    }
    return std::make_unique<TUdevMonitor>(std::move(context), std::move(monitor));
}
