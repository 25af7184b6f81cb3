#pragma once
// The status log: a black memo with one text colour at a time. Lines are
// Windows-1251 bytes and show only up to their first 0x00.

#include <QColor>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;
class QWidget;

inline const QColor LogLime(0, 255, 0);
inline const QColor LogYellow(255, 255, 0);

// A read-only, wrapping memo in "Lucida Console" 13 px (or the system's
// fixed-pitch font), black, with a vertical scroll bar; lime text.
QPlainTextEdit *CreateStatusLog(QWidget *parent);

void StatusLogAppend(QPlainTextEdit *log, std::string_view line);
void StatusLogClear(QPlainTextEdit *log);
void StatusLogReplace(QPlainTextEdit *log, const std::vector<std::string> &lines);
void StatusLogSetColour(QPlainTextEdit *log, const QColor &colour);

// What the operator sees: the lines and the one text colour.
QStringList StatusLogLines(const QPlainTextEdit *log);
QColor StatusLogColour(const QPlainTextEdit *log);
