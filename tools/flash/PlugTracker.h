#pragma once
// The flashing station's rule for plugs, apart from threads and lines: a
// plug is an add event for a matching device; each plug is flashed once; a
// device is flashed again only after it was removed and added again. A
// device pulled and put back while its run still ends (its node busy until
// then) is flashed once that run has ended. --max stops taking plugs after
// so many runs.

#include "serial/DeviceMonitor.h"
#include "tools/flash/DeviceMatch.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct TPlug {
    std::string Node;  // the device node, which is opened
    std::string Name;  // as shown and recorded: the by-id link, else the node
};

struct TPlugDecision {
    std::vector<TPlug> Start;             // to flash now, in the order they came
    std::vector<TDeviceEvent> Unmatched;  // added devices the match left alone
};

class TPlugTracker {
public:
    // maxRuns 0: no limit.
    TPlugTracker(TDeviceMatch match, std::size_t maxRuns);

    TPlugDecision Take(const std::vector<TDeviceEvent> &events);
    // The run on node ended; a plug that came meanwhile, to flash now.
    std::optional<TPlug> Finished(const std::string &node);

    std::size_t Runs() const { return FRuns; }
    std::size_t Running() const;
    // --max runs were started: no plug is taken any more.
    bool Full() const { return FMaxRuns != 0 && FRuns >= FMaxRuns; }

private:
    enum class TState {
        Running,    // flashing, and still plugged in
        Pulled,     // flashing, but removed: the run is failing
        Replugged,  // flashing, removed and added again: flashed next
        Done,       // flashed and still plugged in: not again until re-plugged
    };
    struct TDevice {
        TState State = TState::Running;
        TPlug Next;  // Replugged: the plug to flash
    };

    std::optional<TPlug> Begin(TPlug plug);

    TDeviceMatch FMatch;
    std::size_t FMaxRuns;
    std::size_t FRuns = 0;
    std::map<std::string, TDevice> FDevices;  // by node
};
