#pragma once
// The device identity query: the device sends a 16-character key ("G07"),
// then each identity item scrambled with it; the items go to the log
// unscrambled, one labelled line each, between two framing lines.

#include "dialogue/DeviceLine.h"

// Seven exchanges, seven log lines; no answer is examined and nothing is
// abandoned, so a silent device still gets its framing and label lines.
void GetInfoDevice(TDeviceLine &line);
