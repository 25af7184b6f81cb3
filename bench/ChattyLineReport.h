#pragma once
// The report on the chatty line: what went through, the program's size, its
// timer's lateness and whether the capture holds every accepted byte.

#include "bench/ChattyLine.h"

#include <QJsonObject>

#include <ostream>

void ReportChattyLine(const TChattyLineFigures &figures, std::ostream &out, QJsonObject &json);
