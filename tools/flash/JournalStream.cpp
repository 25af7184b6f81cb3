/*
 * Splits JOURNAL_STREAM at its first colon into two decimal numbers and compares them with what
 * fstat reports for the descriptor; both must be equal. An unset or malformed variable, a negative
 * descriptor or a failed fstat gives a plain false.
 */
#include "tools/flash/JournalStream.h"

#include <charconv>
#include <cstdlib>

#include <sys/stat.h>

namespace {

std::optional<unsigned long long> DecimalNumber(std::string_view text)
{
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // check is what rejects "12x" or a second colon.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::pair<unsigned long long, unsigned long long>> ParseJournalStream(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto device = DecimalNumber(text.substr(0, colon));
    const auto inode = DecimalNumber(text.substr(colon + 1));
    if (!device || !inode)
        return std::nullopt;
    return std::pair{*device, *inode};
}

bool IsJournalStream(int fd)
{
    const char *named = std::getenv("JOURNAL_STREAM");
    if (!named || fd < 0)
        return false;
    const auto stream = ParseJournalStream(named);
    struct stat status {};
    if (!stream || ::fstat(fd, &status) != 0)
        return false;
    return static_cast<unsigned long long>(status.st_dev) == stream->first
           && static_cast<unsigned long long>(status.st_ino) == stream->second;
}
