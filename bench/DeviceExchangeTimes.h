#pragma once
// The time per exchange as the device saw it: from each request's arrival to
// the next's, out of the simulator's report. One clock for every client, so
// the windows, the flasher and the bare client are spread on the same scale;
// each time holds the answer's bytes, the client's turn-around and the next
// request's bytes.

#include <vector>

struct TSimReport;

std::vector<double> ExchangeTimesMs(const TSimReport &report);
