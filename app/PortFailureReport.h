#pragma once
// Why the port would not open, for an operator who started the window from
// a terminal: the window itself shows no dialog, only "False".

#include <string>

class QMenu;
class TnrComm;

// One line on stderr, e.g. "korvana: COM1 (/dev/ttyS0): cannot open: not found".
void ReportPortFailure(const TnrComm &comm);

// The log line of a Start on a port that is not open, e.g.
// "Порт COM3 не открыт: устройство не найдено." (Windows-1251 bytes); empty
// while the port is open, after a hang-up (the log has its own line for
// that) and before any open was tried.
std::string PortNotOpenLogLine(const TnrComm &comm);

// The port menu as the operator reads it: the COM name in use marked, and
// each item's tooltip and status tip naming the device it opens, e.g.
// "COM2: /dev/serial/by-id/usb-FTDI_…-port0 (назначен)"; the one in use
// also says why it is not open ("…: не открывается: устройство не найдено",
// failureReason in Windows-1251 bytes).
void ShowPortMenuState(QMenu *menu, int current, const std::string &failureReason);
