#pragma once
// Many devices at once need many descriptors: each simulator's pipes in the
// bench and each line in the flasher. The soft limit is raised towards the
// hard one as far as a run needs; children inherit it.

#include <cstddef>

// Descriptors a run of devices at once needs in the bench and in the flasher.
std::size_t DescriptorsForDevices(std::size_t devices);

// Raises this process's soft RLIMIT_NOFILE to at least needed;
// std::runtime_error when the hard limit is lower.
void RaiseDescriptorLimit(std::size_t needed);
