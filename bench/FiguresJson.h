#pragma once
// The figures of a run as JSON, both ways: how a child of the bench hands its
// run back, and how the report writes it.

#include "bench/ExchangeFigures.h"
#include "bench/WindowRuns.h"

#include <QJsonObject>

// With exchangeTimes, also the device's time of each exchange (a child's
// answer); the report leaves them to its pictures.
QJsonObject FiguresJson(const TExchangeFigures &figures, bool exchangeTimes = false);
TExchangeFigures FiguresFromJson(const QJsonObject &json);
QJsonObject WaitJson(const TTimeoutWait &wait);
TTimeoutWait WaitFromJson(const QJsonObject &json);
