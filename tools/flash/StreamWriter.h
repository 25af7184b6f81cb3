#pragma once
// Every write to the program's standard streams goes through here, so that a
// result that could not be written (a full disk, /dev/full, a closed pipe, a
// file size limit) is never lost silently: the first failure of each stream
// is kept with its errno, and the run ends with a status of its own.

#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

class TStreamWriter {
public:
    // Writes text and flushes it; false when the stream refused any of it.
    // Safe from any thread.
    bool Write(std::FILE *stream, std::string_view text);
    // Flushes what the stream still holds, noting a failure as Write does.
    bool Flush(std::FILE *stream);

    // The errno of the first failed write to stream; 0 when none failed.
    int FailedErrno(std::FILE *stream) const;

private:
    void Note(std::FILE *stream, int error);

    mutable std::mutex FLock;
    std::vector<std::pair<std::FILE *, int>> FFailures;
};
