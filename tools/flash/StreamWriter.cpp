#include "tools/flash/StreamWriter.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// "<3>" before the text and after each line end that more text follows.
std::string WithPriority(std::string_view text, TLinePriority priority)
{
    const std::string prefix = "<" + std::to_string(static_cast<int>(priority)) + ">";
    std::string out;
    out.reserve(text.size() + prefix.size());
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart)
            out += prefix;
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

}  // namespace

bool TStreamWriter::Write(std::FILE *stream, std::string_view text, TLinePriority priority)
{
    if (stream != nullptr && stream == FJournal.load(std::memory_order_acquire))
        return WriteAll(stream, WithPriority(text, priority));
    return WriteAll(stream, text);
}

bool TStreamWriter::WriteAll(std::FILE *stream, std::string_view text)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if (!written) {
        Note(stream, errno);
        return false;
    }
    return Flush(stream);
}

bool TStreamWriter::Flush(std::FILE *stream)
{
    errno = 0;
    // The error flag stays set once a write failed, also for a failure that
    // an earlier flush of the stream's buffer met.
    if (std::fflush(stream) != 0 || std::ferror(stream)) {
        Note(stream, errno);
        return false;
    }
    return true;
}

int TStreamWriter::FailedErrno(std::FILE *stream) const
{
    const std::lock_guard lock(FLock);
    const auto found = std::find_if(FFailures.begin(), FFailures.end(),
                                    [stream](const auto &failure) { return failure.first == stream; });
    return found == FFailures.end() ? 0 : found->second;
}

void TStreamWriter::Note(std::FILE *stream, int error)
{
    const std::lock_guard lock(FLock);
    // Later failures of the same stream are dropped. A missing errno becomes EIO, because
    // FailedErrno returns 0 for a stream that never failed.
    if (std::none_of(FFailures.begin(), FFailures.end(),
                     [stream](const auto &failure) { return failure.first == stream; }))
        FFailures.emplace_back(stream, error != 0 ? error : EIO);
}
