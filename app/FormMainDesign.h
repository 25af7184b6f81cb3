#pragma once
// The designed measures and colours of FormMain that its controls
// (UMainControls.cpp) and its handlers (UMain.cpp) share.

#include "dialogue/CommandExchange.h"

#include <QColor>
#include <QRect>

namespace form_main {

inline const QColor Silver(192, 192, 192);
inline const QColor Navy(0, 0, 128);

// The banner, its grey and colour sources and the progress strips over it.
inline constexpr int BannerWidth = 400;
inline constexpr int BannerHeight = 150;

// The designed place of the percentage beside the banner.
inline constexpr QRect PercentPlace(504, 176, 22, 16);

inline constexpr int ButtonTimerMs = 300;
inline constexpr int AnswerTimeoutMs = TCommandExchange::DefaultAnswerTimeoutMs;

}  // namespace form_main
