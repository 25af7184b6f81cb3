// korvana-bare-client DEVICE: the benchmark's floor. One update of the sample
// package over TRawLine on DEVICE, in a process of its own with one thread
// and no Qt, as the flasher runs in one. Prints one JSON line with the run's
// figures: its time from the first request to the last answer, the wire time
// of its bytes (and of the median exchange's), and its CPU over the update (user + system, read before and
// after it, so the start of the process is not counted).
//
// Exit status 0 when the update completed, 1 when it did not, 2 on a usage
// or line error.

#include "bench/ExchangeFigures.h"
#include "bench/ProcessUsage.h"
#include "bench/RawLine.h"
#include "bench/TimedLine.h"
#include "dialogue/FirmwareUpdate.h"
#include "tools/sample/SamplePackage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr,
                     "usage: korvana-bare-client DEVICE\n"
                     "One update of the sample package on DEVICE; its figures as one JSON line.\n");
        return 2;
    }
    const TPackageContents contents = SamplePackageContents();
    TRawLine raw(argv[1]);
    if (!raw.IsOpen()) {
        std::fprintf(stderr, "korvana-bare-client: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    // Timed only: the process's CPU clock would be two system calls an exchange.
    TTimedLine timed(raw, TTimedLine::TCpuPerExchange::Left);
    const TProcessUsage before = ReadProcessUsage();
    const TUpdateOutcome outcome = RunFirmwareUpdate(
        timed, std::span<const std::uint8_t>(contents.Image.data(), FirmwareBytesToSend), contents.Params);
    const TProcessUsage after = ReadProcessUsage();
    if (outcome.Result != TUpdateResult::Completed) {
        std::fprintf(stderr, "korvana-bare-client: the update did not complete (%u blocks sent)\n",
                     outcome.BlocksSent);
        return 1;
    }
    const TExchangeFigures f = FiguresOf(timed);
    std::vector<double> wire = raw.ExchangeWireSeconds();
    std::sort(wire.begin(), wire.end());
    const double wireMedianMs = wire.empty() ? 0 : wire[wire.size() / 2] * 1000.0;
    std::printf(
        "{\"exchanges\":%zu,\"wall_s\":%.6f,\"exchanges_per_s\":%.3f,\"median_ms\":%.6f,"
        "\"p99_ms\":%.6f,\"max_ms\":%.6f,\"cpu_s\":%.6f,\"wire_s\":%.6f,\"wire_median_ms\":%.6f,"
        "\"peak_rss_mb\":%.3f}\n",
        f.Exchanges, f.WallSeconds, f.ExchangesPerSecond, f.MedianMs, f.P99Ms, f.MaxMs,
        after.CpuSeconds - before.CpuSeconds, raw.WireSeconds(), wireMedianMs, after.PeakRssMB);
    return 0;
}
