#include "package/tool/ToolFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

bool ReadFileBytes(const std::string &fileName, std::size_t limit, std::string &bytes,
                   std::string &error)
{
    std::error_code status;
    if (std::filesystem::is_directory(fileName, status)) {
        error = "'" + fileName + "' is a directory";
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        error = "cannot open '" + fileName + "': " + std::strerror(errno);
        return false;
    }
    // One byte past the limit tells a file that is too large.
    bytes.assign(limit + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        error = "cannot read '" + fileName + "'";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) {
        error = "'" + fileName + "' is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::string &fileName, std::string_view bytes, std::string &error)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out)
        out.close();
    if (!out) {
        error = "cannot write '" + fileName + "'";
        return false;
    }
    return true;
}
