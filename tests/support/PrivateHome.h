#pragma once
// Every suite runs with a home of its own: HOME and the XDG folders point
// into a fresh temporary folder, removed when the process ends, so that no
// test (nor Qt on its behalf: file-dialog history, caches) touches the
// user's files.

// Call first in main, before anything reads the folders (a QApplication
// reads them once). The folder goes at exit, after what Qt writes there
// while the program ends (its settings are written back then).
void UsePrivateHome();
