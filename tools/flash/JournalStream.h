#pragma once
// Whether a descriptor is the stream systemd connected to the journal: a
// service's JOURNAL_STREAM is "DEVICE:INODE" of that stream, in decimal. A
// line written there may begin with its priority, "<3>" for an error.

#include <optional>
#include <string_view>
#include <utility>

// The device and inode that JOURNAL_STREAM names; none when it is not of that form.
std::optional<std::pair<unsigned long long, unsigned long long>> ParseJournalStream(std::string_view text);

// fd is the journal's stream: JOURNAL_STREAM is set and names fd's device and inode.
bool IsJournalStream(int fd);
