/*
 * Cuts the text in one pass, copying each line out of the view when its break is reached.
 */
#include "package/NotesText.h"

std::vector<std::string> SplitNoteLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        // The size test comes first, so a CR as the last byte is not followed by a read past the
        // end.
        const bool crLf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        i += crLf ? 2u : 1u;
        start = i;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}
