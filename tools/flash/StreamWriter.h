#pragma once
// Every write to the program's standard streams goes through here, so that a
// result that could not be written (a full disk, /dev/full, a closed pipe, a
// file size limit) is never lost silently: the first failure of each stream
// is kept with its errno, and the run ends with a status of its own.

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

// The journal's priority of a line (syslog's levels).
enum class TLinePriority { Error = 3, Info = 6 };

class TStreamWriter {
public:
    // Writes text and flushes it; false when the stream refused any of it.
    // Safe from any thread. On the journal's stream each line of text
    // begins with its priority ("<3>", "<6>").
    bool Write(std::FILE *stream, std::string_view text, TLinePriority priority = TLinePriority::Info);
    // Lines written to stream from now on carry the journal's priority
    // prefixes; before any thread writes.
    void MarkJournal(std::FILE *stream) { FJournal.store(stream, std::memory_order_release); }
    // Flushes what the stream still holds, noting a failure as Write does.
    bool Flush(std::FILE *stream);

    // The errno of the first failed write to stream; 0 when none failed.
    int FailedErrno(std::FILE *stream) const;

private:
    bool WriteAll(std::FILE *stream, std::string_view text);
    void Note(std::FILE *stream, int error);

    std::atomic<std::FILE *> FJournal{nullptr};
    mutable std::mutex FLock;
    std::vector<std::pair<std::FILE *, int>> FFailures;
};
