#pragma once
// The report's pictures, SVG files beside its JSON:
//   exchange-times.svg   how the time per exchange is spread on the paced
//                        line, for the windows, the flasher and the bare
//                        client, the wire's time marked;
//   flasher-devices.svg  the flasher's paced devices at once: the slowest
//                        against one device, its cores and its VmHWM;
//   adapter-timer.svg    the update's time behind each adapter latency timer.
// A part the run left out has no picture.

#include "bench/BenchResults.h"

#include <QString>
#include <QStringList>

// The files written; std::runtime_error when one cannot be.
QStringList WriteReportPictures(const TBenchResults &results, const QString &folder);
