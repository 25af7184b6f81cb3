#include "sim/AnswerFragments.h"

#include <algorithm>

std::vector<std::string> AnswerPieces(const std::string &bytes, TFragmentMode mode, std::size_t at,
                                      std::mt19937 &random)
{
    std::vector<std::size_t> cuts;
    if (mode == TFragmentMode::At && at < bytes.size())
        cuts.push_back(at);
    if (mode == TFragmentMode::Random && bytes.size() > 1) {
        std::uniform_int_distribution<std::size_t> count(0, 2);
        std::uniform_int_distribution<std::size_t> position(1, bytes.size() - 1);
        for (std::size_t n = count(random); n > 0; --n)
            cuts.push_back(position(random));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    }
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        pieces.push_back(bytes.substr(from, cut - from));
        from = cut;
    }
    pieces.push_back(bytes.substr(from));
    return pieces;
}
