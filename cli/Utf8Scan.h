#pragma once
// Walks UTF-8 text one character at a time and tells well-formed sequences
// from broken ones (stray continuation bytes, overlong forms, surrogates,
// values past U+10FFFF, sequences cut short), as Unicode's table of
// well-formed byte sequences defines them.

#include <cstddef>
#include <string_view>

struct TUtf8Step {
    char32_t CodePoint = 0;  // valid only when Valid
    std::size_t Length = 1;  // bytes taken: the character, or the broken part
    bool Valid = false;
};

// The character (or broken part) that starts at text[position]; position < size.
TUtf8Step ScanUtf8(std::string_view text, std::size_t position);
