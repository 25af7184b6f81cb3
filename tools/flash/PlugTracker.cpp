/*
 * Turns add and remove events into runs to start, by a small state kept for each device node. Take
 * moves a node's state on with each event and returns the plugs to flash now; the caller reports
 * the end of a run to Finished, which may hand back one more plug for that node. Both start runs
 * through Begin, so the count and the limit are kept in one place.
 */
#include "tools/flash/PlugTracker.h"

#include <algorithm>

TPlugTracker::TPlugTracker(TDeviceMatch match, std::size_t maxRuns)
    : FMatch(std::move(match)), FMaxRuns(maxRuns)
{
}

std::size_t TPlugTracker::Running() const
{
    return static_cast<std::size_t>(std::count_if(FDevices.begin(), FDevices.end(), [](const auto &entry) {
        return entry.second.State != TState::Done;
    }));
}

std::optional<TPlug> TPlugTracker::Begin(TPlug plug)
{
    if (Full())
        return std::nullopt;
    ++FRuns;
    FDevices[plug.Node] = {TState::Running, {}};
    return plug;
}

TPlugDecision TPlugTracker::Take(const std::vector<TDeviceEvent> &events)
{
    TPlugDecision decision;
    for (const TDeviceEvent &event : events) {
        const auto found = FDevices.find(event.Node);
        if (event.Action == TDeviceEvent::TAction::Removed) {
            if (found == FDevices.end())
                continue;
            // With its run over, the node is forgotten, so its next add event starts a new one.
            // While a run is under way the entry stays, which keeps a second run off the same
            // node.
            if (found->second.State == TState::Done)
                FDevices.erase(found);
            else
                found->second.State = TState::Pulled;
            continue;
        }
        if (event.Action != TDeviceEvent::TAction::Added)
            continue;
        const std::optional<std::string> name = FMatch.Match(event);
        if (!name) {
            decision.Unmatched.push_back(event);
            continue;
        }
        if (found == FDevices.end()) {
            if (auto plug = Begin({event.Node, *name}))
                decision.Start.push_back(std::move(*plug));
        } else if (found->second.State == TState::Pulled) {
            // The limit is not asked here but in Finished, as other runs may use it up before this
            // one ends.
            found->second = {TState::Replugged, {event.Node, *name}};
        }
        // Running, Replugged or Done: the same plug announced again.
    }
    return decision;
}

std::optional<TPlug> TPlugTracker::Finished(const std::string &node)
{
    const auto found = FDevices.find(node);
    if (found == FDevices.end())
        return std::nullopt;
    switch (found->second.State) {
    case TState::Running: found->second.State = TState::Done; return std::nullopt;
    case TState::Pulled: FDevices.erase(found); return std::nullopt;
    case TState::Replugged: {
        // Moved out first, since erasing the entry destroys it.
        TPlug next = std::move(found->second.Next);
        FDevices.erase(found);
        if (auto plug = Begin(std::move(next)))
            return plug;
        // Past --max: plugged in, but not flashed.
        FDevices[node] = {TState::Done, {}};
        return std::nullopt;
    }
    case TState::Done: return std::nullopt;
    }
    return std::nullopt;
}
