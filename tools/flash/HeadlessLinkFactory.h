#pragma once
// The program's line factory: the port held by TPortHold, and the shared
// exchange core's headless line over its descriptor, which also wakes for
// the run's stop.

#include "tools/flash/FlashLink.h"

TFlashLinkOpening HeadlessLinkFactory(const TFlashLinkRequest &request);
