#pragma once
// Why the port would not open, for an operator who started the window from
// a terminal: the window itself shows no dialog, only "False".

class TnrComm;

// One line on stderr, e.g. "korvana: COM1 (/dev/ttyS0): cannot open: not found".
void ReportPortFailure(const TnrComm &comm);
