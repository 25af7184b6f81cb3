#pragma once
// The program's line factory: the shared exchange core's headless line
// (dialogue/HeadlessLine.h) opened on the port, its wait ended by the run's
// stop.

#include "tools/flash/FlashLink.h"

TFlashLinkOpening HeadlessLinkFactory(const TFlashLinkRequest &request);
