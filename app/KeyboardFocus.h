#pragma once
// The keyboard follows the windows as the operator opens and closes them,
// with a window manager or without one (a kiosk's bare X session, where
// nothing else would give a window the keyboard): a window or dialog that
// shows takes it, and when a dialog closes it goes back to the modal window
// still open beneath, else to the main window. Pop-ups, menus and tips are
// left to Qt.

class QWidget;

// Watches every window of the application from now on. Needs the application.
void KeepKeyboardWithWindows(QWidget *mainWindow);
