#pragma once
// korvana-flash --watch: a flashing station. It follows the serial devices
// as they come and go (the serial layer's device monitor), flashes each
// matching device as it is plugged in, several at once, each on its own
// thread as a --port would be, and prints each one's result as it ends. It
// runs on after failures, until a stopping signal or --max devices; then it
// prints the count of each outcome.

#include "tools/flash/DeviceRun.h"
#include "tools/flash/FlashOptions.h"
#include "tools/flash/FlashProgram.h"
#include "tools/flash/RunLoop.h"
#include "tools/flash/RunRecords.h"
#include "tools/flash/StreamWriter.h"

// The station's run, every write to the program's streams through writer;
// with --json each device's record names what context holds, and the
// summary record (of its package) follows the devices' records.
// The exit status: the signal's when one stopped it, else the highest of the
// devices' (0 when none was plugged in).
int RunStation(const TFlashOptions &options, const TFirmware &firmware, const TRecordContext &context,
               const TFlashEnvironment &environment, TStreamWriter &writer, TSignalReader &signals);
