#pragma once
// A device tree under a test's own folder, whose access check and open can
// be told to refuse: the suites run as root in CI, where real files never
// answer "no permission". Devices are named as the system names them
// ("/dev/ttyUSB0"); a refusal for a device holds for every link to it.

#include "serial/DeviceTree.h"

#include <cerrno>
#include <map>
#include <string>
#include <vector>

class TFakeDeviceTree : public TDeviceTree {
public:
    using TDeviceTree::TDeviceTree;

    std::map<std::string, TPortAccess> AccessOf;  // what Access answers for a device
    std::map<std::string, int> OpenErrno;         // the errno Open fails with for a device
    mutable std::vector<std::string> Asked;       // the devices Access was asked about

    TPortAccess Access(const std::string &systemPath) const override
    {
        Asked.push_back(systemPath);
        if (const auto found = AccessOf.find(ResolvedPath(systemPath)); found != AccessOf.end())
            return found->second;
        return TDeviceTree::Access(systemPath);
    }

    TPortError Open(const std::string &systemPath, int &handle) const override
    {
        if (const auto found = OpenErrno.find(ResolvedPath(systemPath)); found != OpenErrno.end()) {
            handle = -1;
            errno = found->second;
            return PortErrorFromErrno(found->second);
        }
        return TDeviceTree::Open(systemPath, handle);
    }
};
