#pragma once
// The JSON report of a simulator run.
//
// {
//   "reason": "running" | "terminated" | "hangup" | "line-lost",
//   "commands": ["j", "I0A0B0C0D", "H05", "G07", ..., "N", "L0000...", "k", "m"],
//   "speeds": [9600, 9600, 9600, 57600, ...],   one per command
//   "iParams": ["0A0B0C0D"],                    hex data of every "I"
//   "image": "FFFF...",                          hex data of every "N", in order
//   "blocks": 7680, "blocksInOrder": true,
//   "counts": {"G": 7, "H": 2, "N": 7680, ...},
//   "badChecksums": 0, "bytesReceived": 190000, "answerWrites": 7911
// }

#include "sim/RequestRecord.h"

#include <string>
#include <string_view>

std::string ReportJson(const TRequestRecord &record, std::string_view reason);

// Writes a temporary file beside `path` and renames it over `path`, so a
// reader sees the old report or the new one, never half of one.
bool WriteFileAtomically(const std::string &path, const std::string &contents, std::string &error);
