#include "sim/ReportWriter.h"

#include "protocol/HexText.h"
#include "protocol/LPACKET.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void AppendJsonString(std::string &out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Names and hex are ASCII; anything else is escaped rather than passed raw.
            out += "\\u00" + ByteToHex(byte);
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string Hex(std::string_view bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes)
        hex += ByteToHex(static_cast<std::uint8_t>(c));
    return hex;
}

// appendItem writes to the output itself; AppendArray adds only brackets and commas, so an empty
// range gives [].
template <typename Range, typename AppendItem>
void AppendArray(std::string &out, const Range &items, AppendItem appendItem)
{
    out += '[';
    bool first = true;
    for (const auto &item : items) {
        if (!first)
            out += ',';
        first = false;
        appendItem(item);
    }
    out += ']';
}

}  // namespace

std::string ReportJson(const TRequestRecord &record, std::string_view reason)
{
    std::string out;
    out.reserve(record.Image.size() * 2 + record.Commands.size() * 12 + 512);
    out += "{\n  \"reason\": ";
    AppendJsonString(out, reason);
    out += ",\n  \"commands\": ";
    AppendArray(out, record.Commands, [&](const std::string &c) { AppendJsonString(out, c); });
    out += ",\n  \"speeds\": ";
    AppendArray(out, record.Speeds, [&](std::uint32_t s) { out += std::to_string(s); });
    out += ",\n  \"arrivalsUs\": ";
    AppendArray(out, record.ArrivalsUs, [&](std::int64_t us) { out += std::to_string(us); });
    out += ",\n  \"iParams\": ";
    AppendArray(out, record.Parameters, [&](const std::string &p) { AppendJsonString(out, Hex(p)); });
    out += ",\n  \"image\": ";
    AppendJsonString(out, Hex(record.Image));
    out += ",\n  \"blocks\": " + std::to_string(record.Image.size() / MaxDataBytes);
    out += ",\n  \"blocksInOrder\": ";
    out += record.BlocksInOrder ? "true" : "false";
    out += ",\n  \"counts\": {";
    bool first = true;
    for (const auto &[name, count] : record.Counts) {
        out += first ? "" : ", ";
        first = false;
        AppendJsonString(out, name);
        out += ": " + std::to_string(count);
    }
    out += "},\n  \"badChecksums\": " + std::to_string(record.BadChecksums);
    out += ",\n  \"bytesReceived\": " + std::to_string(record.BytesReceived);
    out += ",\n  \"answerWrites\": " + std::to_string(record.AnswerWrites);
    out += "\n}\n";
    return out;
}

bool WriteFileAtomically(const std::string &path, const std::string &contents, std::string &error)
{
    // The temporary file shares the target's directory because rename cannot cross file systems;
    // mkstemp replaces the X characters in place, so the string then holds the real name.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    // write may take only part of the data, so the loop continues from what was taken.
    while (written < contents.size()) {
        const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The message is built before close and unlink, which may change errno.
            error = "cannot write " + temporary + ": " + std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; a report is an ordinary file.
    fchmod(fd, 0644);
    close(fd);
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename to " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
