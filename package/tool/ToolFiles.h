#pragma once
// Whole-file input and output for kvn, with error texts that name the file.

#include <cstddef>
#include <string>
#include <string_view>

// Reads the whole file when it holds at most limit bytes. On failure returns
// false and sets error.
bool ReadFileBytes(const std::string &fileName, std::size_t limit, std::string &bytes,
                   std::string &error);

// Creates or truncates the file and writes the bytes.
bool WriteFileBytes(const std::string &fileName, std::string_view bytes, std::string &error);
