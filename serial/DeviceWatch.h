#pragma once
// A device monitor on the event loop: a socket notifier on its descriptor,
// and a signal for every batch of events read. No polling: nothing runs
// until the monitor's descriptor turns readable.

#include "serial/DeviceMonitor.h"

#include <QObject>

#include <memory>
#include <vector>

class QSocketNotifier;

class TDeviceWatch : public QObject {
    Q_OBJECT
public:
    // Takes the monitor; a null one watches nothing (no udev here).
    explicit TDeviceWatch(std::unique_ptr<TDeviceMonitor> monitor, QObject *parent = nullptr);
    ~TDeviceWatch() override;

    bool Watching() const { return FNotifier != nullptr; }

signals:
    // Devices came or went; the events as the monitor read them.
    void DevicesChanged(const std::vector<TDeviceEvent> &events);

private:
    void ReadEvents();

    std::unique_ptr<TDeviceMonitor> FMonitor;
    QSocketNotifier *FNotifier = nullptr;
};
