#pragma once
// Log texts of the device dialogue, as Windows-1251 bytes (the log's code page).

#include <string_view>

namespace dialogue_text {

inline constexpr std::string_view Frame = "=============";

// Labels of the identity lines, each followed by the unscrambled item.
inline constexpr std::string_view LabelName =
    "\xCD\xE0\xE8\xEC\xE5\xED\xEE\xE2\xE0\xED\xE8\xE5 : ";  // "Наименование : "
inline constexpr std::string_view LabelManufacturer =
    "\xCF\xF0\xEE\xE8\xE7\xE2\xEE\xE4\xE8\xF2\xE5\xEB\xFC : ";        // "Производитель : "
inline constexpr std::string_view LabelDate = "\xC4\xE0\xF2\xE0 : ";  // "Дата : "
inline constexpr std::string_view LabelBatch = "\xCF\xF0. \xEF\xE0\xF0\xF2\xE8\xFF : ";  // "Пр. партия : "
inline constexpr std::string_view LabelSerial =
    "\xD1\xE5\xF0\xE8\xE9\xED\xFB\xE9 \xB9 : ";  // "Серийный № : "

inline constexpr std::string_view Start = "\xD1\xF2\xE0\xF0\xF2 ...";  // "Старт ..."
inline constexpr std::string_view Updating =
    "\xCE\xE1\xED\xEE\xE2\xEB\xE5\xED\xE8\xE5 ...";  // "Обновление ..."
inline constexpr std::string_view UpdateDone =
    "\xCE\xE1\xED\xEE\xE2\xEB\xE5\xED\xE8\xE5 \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\xEE.";  // "Обновление завершено."

// Failed requests: "j", "I", "N", "k", "m".
inline constexpr std::string_view Error001 = "\xCE\xF8\xE8\xE1\xEA\xE0 : #001";  // "Ошибка : #001"
inline constexpr std::string_view Error002 = "\xCE\xF8\xE8\xE1\xEA\xE0 : #002";  // "Ошибка : #002"
inline constexpr std::string_view Error003 = "\xCE\xF8\xE8\xE1\xEA\xE0 : #003";  // "Ошибка : #003"
inline constexpr std::string_view Error009 = "\xCE\xF8\xE8\xE1\xEA\xE0 : #009";  // "Ошибка : #009"
inline constexpr std::string_view Error004 = "\xCE\xF8\xE8\xE1\xEA\xE0 : #004";  // "Ошибка : #004"

// Before the error line when the line hung up under the request.
inline constexpr std::string_view PortClosedDeviceGone =
    "\xCF\xEE\xF0\xF2 \xE7\xE0\xEA\xF0\xFB\xF2: "
    "\xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xEE\xF2\xEA\xEB\xFE\xF7\xE5\xED\xEE.";  // "Порт закрыт: устройство отключено."

}  // namespace dialogue_text
