#pragma once
// The lines an update meets as real adapters deliver them, as korvana-sim
// plays them: one table for the flasher's and the window's end-to-end runs.
// Each row is a device and its line; the fragmenting of the answers is added
// by the suite (every mode for the flasher, random splits for the window).

#include <QString>
#include <QStringList>

#include <random>
#include <vector>

struct TRealLineRow {
    const char *Name;
    QStringList Arguments;
    int ErrorCode;    // 0: the update completes; else the "#00N" it ends with
    int LateAnswers;  // late answers the run counts
};

inline const std::vector<TRealLineRow> &RealLineRows()
{
    static const std::vector<TRealLineRow> rows = {
        {"Complete", {}, 0, 0},
        // The first "L" is answered after its wait is over, during block 66's,
        // whose own answer is held back for 1 s: it is counted and skipped.
        {"LateAnswer", {"--late", "L:1:3000", "--late", "N:66:1000"}, 0, 1},
        // Noise of every size: at open, or while "j" waits for its answer.
        {"Noise20000AtOpen", {"--flood", "20000", "--flood-at", "open"}, 0, 0},
        {"Noise200000DuringTheOpening", {"--flood", "200000", "--flood-at", "j:1"}, 0, 0},
        {"NoiseJustOverTheFifoAtOpen", {"--flood", "1048577", "--flood-at", "open"}, 0, 0},
        {"Noise12MiBAtOpen", {"--flood", "12582912", "--flood-at", "open"}, 0, 0},
        // Two packets from 9049 behind every answer, in the same write.
        {"OthersBehindEachAnswer", {"--others", "2"}, 0, 0},
        // A copy of the last block's "0" comes 50 ms before the device refuses "m".
        {"StrayAnswerBeforeARefusedClose", {"--stray", "m:1", "--wrong", "m:1"}, 4, 1},
    };
    return rows;
}

// A seed for random splits, fresh for each run; a test prints it.
inline unsigned FreshSplitSeed()
{
    return std::random_device{}();
}
