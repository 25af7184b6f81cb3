// Runs a fuzz target over every file of its stored corpus.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

TEST(CorpusReplay, EveryStoredInputRunsClean)
{
    std::size_t replayed = 0;
    for (const auto &entry : std::filesystem::directory_iterator(KORVANA_CORPUS_DIR)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        ++replayed;
    }
    // The empty input too: every target must take it.
    LLVMFuzzerTestOneInput(nullptr, 0);
    EXPECT_GT(replayed, 0u) << "no corpus in " << KORVANA_CORPUS_DIR;
}
