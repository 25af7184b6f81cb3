/*
 * Turns readiness of the monitor's descriptor into one DevicesChanged per non-empty read; without
 * a usable descriptor no notifier is made.
 */
#include "serial/DeviceWatch.h"

#include <QSocketNotifier>

TDeviceWatch::TDeviceWatch(std::unique_ptr<TDeviceMonitor> monitor, QObject *parent)
    : QObject(parent), FMonitor(std::move(monitor))
{
    if (!FMonitor || FMonitor->Descriptor() < 0)
        return;
    FNotifier = new QSocketNotifier(FMonitor->Descriptor(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TDeviceWatch::ReadEvents);
}

// Left to ~QObject, the child notifier would be deleted only after FMonitor was gone.
TDeviceWatch::~TDeviceWatch()
{
    delete FNotifier;  // before the monitor closes the descriptor it watches
}

void TDeviceWatch::ReadEvents()
{
    const std::vector<TDeviceEvent> events = FMonitor->ReadEvents();
    if (!events.empty())
        emit DevicesChanged(events);
}
