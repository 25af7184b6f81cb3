#pragma once
// Whole-file input and output for kvn, with error texts that name the file.

#include <cstddef>
#include <string>
#include <string_view>

// Reads the whole file when it is a regular file of at most limit bytes
// (ReadSmallFile, following a symlink). A FIFO, device or directory is
// refused without being read, so nothing waits for a writer. On failure
// returns false and sets error.
bool ReadFileBytes(const std::string &fileName, std::size_t limit, std::string &bytes, std::string &error);

// A directory that files are written into by name, held open so that every
// name is taken inside it, wherever its path may point later.
class TOutputDir {
public:
    // Opens an existing directory; Valid() tells whether that worked.
    explicit TOutputDir(const std::string &path);
    ~TOutputDir();
    TOutputDir(const TOutputDir &) = delete;
    TOutputDir &operator=(const TOutputDir &) = delete;

    bool Valid() const { return FFd >= 0; }
    const std::string &Error() const { return FError; }

    // Writes the bytes to a new temporary file in the directory and renames it
    // over name. A symlink at name is replaced, never followed, and when any
    // step fails the temporary file is removed and name stays as it was.
    bool WriteFile(const std::string &name, std::string_view bytes, std::string &error) const;

private:
    std::string FPath;
    std::string FError;
    int FFd = -1;
};

// Writes the bytes to fileName the same way, inside fileName's directory.
bool WriteFileBytes(const std::string &fileName, std::string_view bytes, std::string &error);

// Creates fileName, which must not exist yet (a symlink there counts), with
// the mode, and writes the bytes; a file left half-written is removed.
bool WriteNewFile(const std::string &fileName, std::string_view bytes, unsigned mode, std::string &error);
