#pragma once
// The lines of --list-ports, one for each device the serial layer lists.

#include "serial/SerialDevices.h"

#include <string>

// One line of the listing, e.g.
//   /dev/ttyUSB0 (USB serial, ftdi_sio, 0403:6001, latency timer 16 ms): may open
//   /dev/serial/by-id/usb-FTDI_FT232R-if00-port0 -> /dev/ttyUSB0: no permission; ...
std::string PortListLine(const TListedPort &port);
