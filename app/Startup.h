#pragma once
// Program start-up: the application title, the four windows in their order,
// the message loop until the main window closes.

// Creates the windows of the program; only the main window is shown.
void CreateProgramWindows();

// Destroys them again, in the reverse order, and clears the globals.
void DestroyProgramWindows();

// The whole program; returns the exit status of the message loop.
int RunKorvana(int argc, char **argv);
