#pragma once
// Program start-up: the application title, the four windows in their order,
// the message loop until the main window closes.

#include <string>

// Creates the windows of the program; only the main window is shown.
void CreateProgramWindows();

// Destroys them again, in the reverse order, and clears the globals.
void DestroyProgramWindows();

// SIGTERM, SIGINT, SIGHUP and SIGQUIT end the program from here on, also during an
// update: no further request goes out, the port is released as it was found
// (Comm's Release), and the process ends by the signal. abort(), an uncaught
// exception and exit() from inside Qt (the X connection broke) let the line
// go as found too (LetLinesGoOnAbruptEndings). Needs the application.
void EndProgramOnSignals();

// Qt's own texts (standard buttons, the file dialog, message boxes) in the
// windows' language, from Qt's Russian translation; false when it is not
// installed, and they stay in English. Needs the application.
bool InstallQtTranslation();

// The whole program; returns the exit status of the message loop. A package
// path, when not empty, is loaded once the main window is shown.
int RunKorvana(int argc, char **argv, const std::string &packagePath = {});
