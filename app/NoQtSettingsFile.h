#pragma once
// The program keeps nothing between runs but the port assignment
// (ports.conf, written by the serial layer itself). Qt's file dialog saves
// its history, folder and column widths in the user's QtProject.conf; this
// sends every QSettings of the user's scope to a folder that cannot exist,
// so those writes fail quietly and the reads find nothing.

// Before the first QSettings is made (the File action's dialog makes one).
void KeepNoQtSettingsFile();
