#include "bench/DescriptorLimit.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/resource.h>

namespace {

// A simulator's three pipes and its process handle in the bench, its line
// and the line's wake-up in the flasher, with room to spare.
constexpr std::size_t DescriptorsPerDevice = 8;
constexpr std::size_t DescriptorsBesides = 256;

}  // namespace

std::size_t DescriptorsForDevices(std::size_t devices)
{
    return DescriptorsBesides + DescriptorsPerDevice * devices;
}

void RaiseDescriptorLimit(std::size_t needed)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        throw std::runtime_error(std::string("getrlimit: ") + std::strerror(errno));
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
        return;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        throw std::runtime_error("the devices need " + std::to_string(needed)
                                 + " descriptors, and the hard limit is " + std::to_string(limit.rlim_max)
                                 + " (ulimit -Hn)");
    limit.rlim_cur = needed;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        throw std::runtime_error(std::string("setrlimit: ") + std::strerror(errno));
}
