#pragma once
// The lines this program holds, with the settings each had when it was
// opened, so that an ending that gets no chance to close them in order
// (abort(), an uncaught exception, exit() from inside a library) still lets
// each go as it was found. Opening through OpenDeviceLine notes a line;
// closing it (CloseDeviceLine, PortRelease) forgets it before it lets it
// go, so a line is let go once and no record outlives its line.

#include "serial/SerialPort.h"

// Notes an open line. When every place is taken the line is not noted.
void NoteOpenLine(int handle, const TSavedLine &foundAtOpen);
// Forgets a noted line; nothing when it is not noted.
void ForgetOpenLine(int handle);
// Lets every noted line go (PortRelease) and forgets it. Only system calls:
// safe in a signal handler and from any thread.
void LetOpenLinesGo();
