/*
 * Drives RunFirmwareUpdate from the first "j" to the closing "H05" against a scripted line that
 * records requests, log lines, progress and speed changes in one list of calls. The tests rebuild
 * what that list should hold from the image and from the rhythm of the block phase: an "L" after
 * every 65th block, a progress step and a "k" after every 76th. Scripted answers, thrown
 * exceptions and small images then show which answers stop a run, what is left undone after a
 * stop, and how the last block is filled.
 */
#include "dialogue/FirmwareUpdate.h"

#include "FakeDeviceLine.h"
#include "protocol/Cp1251.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::array<std::uint8_t, 4> Params{0x12, 0xAB, 0x00, 0xFF};

// The pattern changes from page to page, so that a block taken from the wrong offset is likely to
// show. The first term repeats every 256 bytes and the second shifts each page: byte 256 is 13
// where byte 0 is 0. At 65536 the second term is back at 0 modulo 256, and the third makes that
// byte 1.
std::vector<std::uint8_t> Image(std::size_t size = FirmwareBytesToSend)
{
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13 + (i >> 16));
    return image;
}

// Blocks count from 0 here, while the run's own counts start at 1. The result is "N" and 32
// upper-case hex digits, with FF for every byte past the end of the image: block 1 of a 20-byte
// image has four image bytes and twelve FF.
std::string ExpectedBlockCommand(const std::vector<std::uint8_t> &image, std::size_t block)
{
    std::string command = "N";
    for (std::size_t i = block * 16; i < block * 16 + 16; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", i < image.size() ? image[i] : 0xFFu);
        command += digits;
    }
    return command;
}

// Takes the number without its '#'. The result is in Windows-1251, as the log lines are, so it can
// be compared byte for byte.
std::string Error(const char *number)
{
    return Utf8ToCp1251("Ошибка : #") + number;
}

// For each call of the block phase, the number of "N" requests sent before it.
struct TBlockPhase {
    std::vector<std::size_t> AfterBlockL, AfterBlockK, AfterBlockStep;
};

// Walks the calls once with a running count of "N" requests and notes that count at each "L", "k"
// and progress step. An "L" sent right after the 65th block is therefore noted as 65. Calls other
// than exchanges are passed over before their first letter is looked at, since a log line could
// begin with the same letter.
TBlockPhase BlockPhase(const TFakeDeviceLine &line)
{
    TBlockPhase phase;
    std::size_t blocks = 0;
    for (const TLineCall &c : line.Calls) {
        if (c.Kind == TCallKind::ProgressStep)
            phase.AfterBlockStep.push_back(blocks);
        if (c.Kind != TCallKind::Exchange || c.Text.empty())
            continue;
        if (c.Text[0] == 'N')
            ++blocks;
        else if (c.Text[0] == 'L')
            phase.AfterBlockL.push_back(blocks);
        else if (c.Text[0] == 'k')
            phase.AfterBlockK.push_back(blocks);
    }
    return phase;
}

// Stops at the last multiple within the limit: 65 up to 7680 gives 118 numbers, ending at 7670.
// The step must not be 0, or the loop would not end.
std::vector<std::size_t> Multiples(std::size_t of, std::size_t upTo)
{
    std::vector<std::size_t> v;
    for (std::size_t n = of; n <= upTo; n += of)
        v.push_back(n);
    return v;
}

}  // namespace

TEST(FirmwareUpdate, CompleteRun)
{
    const std::vector<std::uint8_t> image = Image();
    TFakeDeviceLine line;
    TScriptedRandom random({'A'});
    const TUpdateOutcome outcome = RunFirmwareUpdate(line, image, Params, random);

    EXPECT_EQ(outcome.Result, TUpdateResult::Completed);
    EXPECT_EQ(outcome.FailedRequest, TUpdateRequest::None);
    EXPECT_EQ(outcome.BlocksSent, 7680u);

    const std::vector<std::string> sent = line.Exchanges();
    // 10 requests before the blocks, 7680 "N", 118 "L", 101 "k", and the final "m" and "H05".
    ASSERT_EQ(sent.size(), 7911u);
    EXPECT_EQ(
        std::vector<std::string>(sent.begin(), sent.begin() + 10),
        (std::vector<std::string>{"j", "I12AB00FF", "H05", "G07", "G01", "G02", "G03", "G04", "G05", "G06"}));
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()), (std::vector<std::string>{"m", "H05"}));

    std::vector<std::string> blocks;
    for (const std::string &c : sent)
        if (c[0] == 'N')
            blocks.push_back(c);
    ASSERT_EQ(blocks.size(), 7680u);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        ASSERT_EQ(blocks[b], ExpectedBlockCommand(image, b)) << "block " << b + 1;

    // The steps are reported before their first request ("j", "G07", the
    // first "N", "m"), and every block as the device confirms it.
    using TStepAt = std::pair<TUpdateStep, std::size_t>;
    // The number beside each step is how many requests had gone out when it was reported: 3 after
    // "j", "I" and "H05", 10 after the seven "G" requests, and 7909 with only "m" and "H05" still
    // to come.
    EXPECT_EQ(line.Steps, (std::vector<TStepAt>{{TUpdateStep::Opening, 0},
                                                {TUpdateStep::Identity, 3},
                                                {TUpdateStep::Transfer, 10},
                                                {TUpdateStep::Closing, 7909}}));
    ASSERT_EQ(line.Confirmed.size(), 7680u);
    for (std::uint32_t b = 0; b < 7680; ++b)
        ASSERT_EQ(line.Confirmed[b], b + 1);
    EXPECT_EQ(outcome.BlocksConfirmed, 7680u);
    EXPECT_EQ(outcome.Step, TUpdateStep::Closing);

    const TBlockPhase phase = BlockPhase(line);
    EXPECT_EQ(phase.AfterBlockL, Multiples(65, 7680));
    EXPECT_EQ(phase.AfterBlockL.size(), 118u);
    EXPECT_EQ(phase.AfterBlockK, Multiples(76, 7680));
    EXPECT_EQ(phase.AfterBlockK.size(), 101u);
    EXPECT_EQ(phase.AfterBlockStep, phase.AfterBlockK);
    EXPECT_EQ(line.CountExchanges('L'), 118u);
    // The first "N" is at index 10 and the 65th at 74, so the first "L" is at 75.
    EXPECT_EQ(sent[10 + 64 + 1], "L" + std::string(16, 'A'));

    // Block 4940 is a multiple of both: N, L, progress step, k.
    std::size_t blocksSeen = 0;
    // The count goes up only on "N" requests, so the loop leaves at on the call of the 4940th
    // block. 65 * 76 = 4940 is the only common multiple within 7680 blocks, hence the one place
    // where the order of "L" and "k" can be seen.
    std::size_t at = 0;
    for (; at < line.Calls.size(); ++at)
        if (line.Calls[at].Kind == TCallKind::Exchange && line.Calls[at].Text[0] == 'N'
            && ++blocksSeen == 4940)
            break;
    ASSERT_LT(at + 4, line.Calls.size());
    EXPECT_EQ(line.Calls[at + 1].Text[0], 'L');
    EXPECT_EQ(line.Calls[at + 2].Kind, TCallKind::ProgressStep);
    EXPECT_EQ(line.Calls[at + 3].Text, "k");
    // Index 4940 counts from 0, so this is the 4941st block, the one after the checkpoint.
    EXPECT_EQ(line.Calls[at + 4].Text, ExpectedBlockCommand(image, 4940));

    // Progress is cleared first, then the log; identity items of a device
    // answering "0" under the key "0" unscramble to one NUL each.
    ASSERT_GE(line.Calls.size(), 2u);
    EXPECT_EQ(line.Calls[0].Kind, TCallKind::ProgressClear);
    EXPECT_EQ(line.Calls[1].Kind, TCallKind::ClearLog);
    EXPECT_EQ(line.Count(TCallKind::ClearLog), 1u);
    EXPECT_EQ(line.Count(TCallKind::ProgressClear), 1u);
    const std::string nul(1, '\0');
    EXPECT_EQ(line.LogLines(), (std::vector<std::string>{
                                   Utf8ToCp1251("Старт ..."),
                                   "=============",
                                   Utf8ToCp1251("Наименование : ") + nul,
                                   Utf8ToCp1251("Производитель : ") + nul,
                                   Utf8ToCp1251("Дата : ") + nul,
                                   Utf8ToCp1251("Пр. партия : ") + nul,
                                   Utf8ToCp1251("Серийный № : ") + nul,
                                   "=============",
                                   Utf8ToCp1251("Обновление ..."),
                                   Utf8ToCp1251("Обновление завершено."),
                               }));

    // 57600 right after the first "H05", 9600 right after the last one.
    EXPECT_EQ(line.Speeds(), (std::vector<std::uint32_t>{57600, 9600}));
    const auto firstSpeed = std::find_if(line.Calls.begin(), line.Calls.end(), [](const TLineCall &c) {
        return c.Kind == TCallKind::SetLineSpeed;
    });
    ASSERT_NE(firstSpeed, line.Calls.end());
    EXPECT_EQ(std::prev(firstSpeed)->Text, "H05");
    EXPECT_EQ(std::next(firstSpeed)->Kind, TCallKind::AppendLog);  // the identity query's first frame
    // Counted from the end: "H05", then the speed change, then one more call. The speed must
    // change only after the request has gone out at the old one.
    EXPECT_EQ(line.Calls.end()[-3].Text, "H05");
    EXPECT_EQ(line.Calls.end()[-2].Speed, 9600u);
}

namespace {

// The expected state at the moment of the abort. Override names a request prefix, which of the
// matching requests gets the answer (0 for all of them) and the answer itself. The four counts
// cover what was sent or reported up to and including the refused request, and Speeds is empty
// when the run stops before the first "H05".
struct TFailureCase {
    const char *Name;
    TAnswerOverride Override;
    const char *ErrorNumber;
    TUpdateRequest Request;
    std::size_t Blocks, LRequests, KRequests, Steps;
    std::vector<std::uint32_t> Speeds;
};

}  // namespace

TEST(FirmwareUpdate, WrongAnswerAbortsWithItsErrorLine)
{
    // The counts follow from the block number: at block 200 there have been 200 / 65 = 3 "L" and
    // 200 / 76 = 2 "k". The first "k" comes after 76 blocks, and its progress step is already
    // counted because it precedes the request. The answers "00" and "0 " show that only an exact
    // "0" is accepted.
    const std::vector<TFailureCase> cases = {
        {"200th N wrong", {"N", 200, "1"}, "003", TUpdateRequest::Block, 200, 3, 2, 2, {57600}},
        {"first k wrong", {"k", 1, "00"}, "009", TUpdateRequest::Checkpoint, 76, 1, 1, 1, {57600}},
        {"j silent", {"j", 0, "??"}, "001", TUpdateRequest::Open, 0, 0, 0, 0, {}},
        {"j empty", {"j", 0, ""}, "001", TUpdateRequest::Open, 0, 0, 0, 0, {}},
        {"I wrong", {"I", 0, "1"}, "002", TUpdateRequest::Parameters, 0, 0, 0, 0, {}},
        {"m wrong", {"m", 0, "0 "}, "004", TUpdateRequest::Close, 7680, 118, 101, 101, {57600}},
    };
    const std::vector<std::uint8_t> image = Image();
    for (const TFailureCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeDeviceLine line({c.Override});
        TScriptedRandom random({'7'});
        const TUpdateOutcome outcome = RunFirmwareUpdate(line, image, Params, random);

        EXPECT_EQ(outcome.Result, TUpdateResult::Aborted);
        EXPECT_EQ(outcome.FailedRequest, c.Request);
        EXPECT_EQ(outcome.FailedAnswer, c.Override.Answer);
        EXPECT_EQ(outcome.BlocksSent, c.Blocks);
        // A refused block is sent and not confirmed; the table names the code and the step.
        const std::size_t confirmed = c.Request == TUpdateRequest::Block ? c.Blocks - 1 : c.Blocks;
        EXPECT_EQ(outcome.BlocksConfirmed, confirmed);
        EXPECT_EQ(line.Confirmed.size(), confirmed);
        const TUpdateErrorRow *row = UpdateErrorRow(c.Request);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Code, std::string("#") + c.ErrorNumber);
        EXPECT_EQ(row->LogLine, Error(c.ErrorNumber));
        EXPECT_EQ(outcome.Step, row->Step);
        ASSERT_FALSE(line.Steps.empty());
        EXPECT_EQ(line.Steps.back().first, row->Step);
        ASSERT_FALSE(line.Calls.empty());
        // The error line is the last thing done: no request, no speed change after it.
        EXPECT_EQ(line.Calls.back().Kind, TCallKind::AppendLog);
        EXPECT_EQ(line.Calls.back().Text, Error(c.ErrorNumber));
        const std::vector<std::string> sent = line.Exchanges();
        ASSERT_FALSE(sent.empty());
        // rfind with position 0 finds the prefix only at the start, so this checks that the
        // refused request was the last one sent.
        EXPECT_EQ(sent.back().rfind(c.Override.Prefix, 0), 0u) << sent.back();
        EXPECT_EQ(line.CountExchanges('N'), c.Blocks);
        EXPECT_EQ(line.CountExchanges('L'), c.LRequests);
        EXPECT_EQ(line.CountExchanges('k'), c.KRequests);
        EXPECT_EQ(line.Count(TCallKind::ProgressStep), c.Steps);
        EXPECT_EQ(line.Speeds(), c.Speeds);
        EXPECT_EQ(line.CountExchanges('m'), c.Request == TUpdateRequest::Close ? 1u : 0u);
        // Even when "m" is refused there is only the opening "H05": the closing one, and the
        // return to 9600 with it, comes after "m" is accepted.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "H05"), c.Speeds.empty() ? 0 : 1);
    }
}

// Answers to "H", "L" and "G" requests are not checked, unlike those to "j", "I", "N", "k" and
// "m". With all three kinds silent, the run sends the same 7911 requests and still changes speed
// twice.
TEST(FirmwareUpdate, UnexaminedAnswersNeverStopTheRun)
{
    TFakeDeviceLine line({{"H", 0, "??"}, {"L", 0, "??"}, {"G", 0, "??"}});
    TScriptedRandom random({'A'});
    const std::vector<std::uint8_t> image = Image();
    const TUpdateOutcome outcome = RunFirmwareUpdate(line, image, Params, random);
    EXPECT_EQ(outcome.Result, TUpdateResult::Completed);
    EXPECT_EQ(line.Exchanges().size(), 7911u);
    EXPECT_EQ(line.LogLines().back(), Utf8ToCp1251("Обновление завершено."));
    EXPECT_EQ(line.Speeds(), (std::vector<std::uint32_t>{57600, 9600}));
}

// Sixteen codes are drawn for an "L" request and the text ends at the first 0x00, so a leading
// zero leaves the bare letter. The scripted source stays on its last code, which is why three high
// codes are followed by thirteen '1's. Codes with bit 7 set go out unchanged.
TEST(FirmwareUpdate, RandomRequestIsCutAtItsFirstNul)
{
    struct TCase {
        std::vector<std::uint8_t> Codes;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {{0x00, 'A'}, "L"},
        {{'A', 'B', 0x00, 'C'}, "LAB"},
        {{0xFE, 0x98, 0x80, '1'}, "L\xFE\x98\x80" + std::string(13, '1')},
    };
    // 65 blocks: exactly one "L" request.
    const std::vector<std::uint8_t> image = Image(65 * 16);
    for (const TCase &c : cases) {
        TFakeDeviceLine line;
        TScriptedRandom random(c.Codes);
        EXPECT_EQ(RunFirmwareUpdate(line, image, Params, random).Result, TUpdateResult::Completed);
        std::vector<std::string> l;
        for (const std::string &s : line.Exchanges())
            if (s[0] == 'L')
                l.push_back(s);
        EXPECT_EQ(l, std::vector<std::string>{c.Expected});
    }
}

// The number of blocks follows the size of the image: 20 bytes make two, so 10 + 2 + "m" + "H05" =
// 14 requests. In the second block, "N" and four image bytes take 9 characters, and the other
// twelve bytes are the 24 'F's checked below.
TEST(FirmwareUpdate, PartialLastBlockIsFilledWithFF)
{
    const std::vector<std::uint8_t> image = Image(20);
    TFakeDeviceLine line;
    TScriptedRandom random({'A'});
    EXPECT_EQ(RunFirmwareUpdate(line, image, Params, random).Result, TUpdateResult::Completed);
    const std::vector<std::string> sent = line.Exchanges();
    ASSERT_EQ(sent.size(), 14u);
    EXPECT_EQ(sent[10], ExpectedBlockCommand(image, 0));
    EXPECT_EQ(sent[11], ExpectedBlockCommand(image, 1));
    EXPECT_EQ(sent[11].substr(9), std::string(24, 'F'));
    EXPECT_EQ(sent[12], "m");
}

// An exception from the line does not reach the caller: the result is Failed, not Aborted, and no
// error line is logged. The request that throws is itself counted, so "G03" is the 7th and the
// 10th "N" the 20th. The progress step throws after 76 blocks and one "L", before the "k" is sent.
TEST(FirmwareUpdate, OtherExceptionEndsTheRunSilently)
{
    struct TCase {
        const char *Name;
        TAnswerOverride Override;
        bool ThrowOnStep;
        std::size_t Exchanges;
    };
    const std::vector<TCase> cases = {
        {"Exchange throws at j", {"j", 0, "", true}, false, 1},
        {"Exchange throws in the identity query", {"G03", 0, "", true}, false, 7},
        {"Exchange throws at the 10th N", {"N", 10, "", true}, false, 20},
        {"progress step throws", {"", 0, "0", false}, true, 10 + 76 + 1},
    };
    const std::vector<std::uint8_t> image = Image();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeDeviceLine line({c.Override});
        line.ThrowOnProgressStep = c.ThrowOnStep;
        TScriptedRandom random({'A'});
        TUpdateOutcome outcome;
        EXPECT_NO_THROW(outcome = RunFirmwareUpdate(line, image, Params, random));
        EXPECT_EQ(outcome.Result, TUpdateResult::Failed);
        EXPECT_EQ(line.Exchanges().size(), c.Exchanges);
        for (const std::string &logLine : line.LogLines())
            EXPECT_EQ(logLine.find(Utf8ToCp1251("Ошибка")), std::string::npos);
        EXPECT_NE(line.LogLines().back(), Utf8ToCp1251("Обновление завершено."));
    }
}

TEST(FirmwareUpdate, DefaultRandomSourceDrawsCodesUpTo254)
{
    TClockSeededRandom random;
    std::array<bool, 256> drawn{};
    // If the 255 codes come up evenly, each is drawn about 392 times, so missing 0 or 254 by
    // chance is practically impossible.
    for (int i = 0; i < 100000; ++i)
        drawn[random.NextCharCode()] = true;
    EXPECT_TRUE(drawn[0]);
    EXPECT_TRUE(drawn[254]);
    EXPECT_FALSE(drawn[255]);

    TFakeDeviceLine line;
    const std::vector<std::uint8_t> image = Image(65 * 16);
    // Called without a random source, so the run uses its default one. The "L" is counted by its
    // letter alone, since a 0x00 among the drawn codes may shorten the text.
    EXPECT_EQ(RunFirmwareUpdate(line, image, Params).Result, TUpdateResult::Completed);
    EXPECT_EQ(line.CountExchanges('L'), 1u);
}
