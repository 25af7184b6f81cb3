// The late-answer rule: which answers end the wait of the request that waits.

#include "dialogue/LateAnswerRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One exchange of a scripted run: the request, then the answers that arrive
// during its wait (command bytes as they come off the line), and whether its
// wait ended with an answer.
struct TExchange {
    std::string Command;
    std::vector<std::uint8_t> Answers;
    // Which of the answers end the wait; the wait takes the first that does.
    std::vector<bool> EndsWait;
};

constexpr std::uint8_t Lower(char letter)
{
    // Lower-case commands come back with bit 7 set.
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(letter) | 0x80);
}

struct TRuleCase {
    const char *Name;
    bool InRun;
    std::vector<TExchange> Exchanges;
    std::uint32_t LateAnswers;
};

void PrintTo(const TRuleCase &c, std::ostream *os)
{
    *os << c.Name;
}

class LateAnswerRuleTest : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(LateAnswerRuleTest, DecidesWhichAnswersEndAWait)
{
    const TRuleCase &c = GetParam();
    TLateAnswerRule rule;
    if (c.InRun)
        rule.BeginRun();
    for (std::size_t i = 0; i < c.Exchanges.size(); ++i) {
        const TExchange &exchange = c.Exchanges[i];
        ASSERT_EQ(exchange.Answers.size(), exchange.EndsWait.size()) << "bad case";
        rule.RequestSent(exchange.Command);
        bool answered = false;
        for (std::size_t a = 0; a < exchange.Answers.size(); ++a) {
            const bool ends = rule.AnswerEndsWait(exchange.Answers[a]);
            EXPECT_EQ(ends, exchange.EndsWait[a])
                << "exchange " << i + 1 << " (" << exchange.Command << "), answer " << a + 1;
            if (ends) {
                answered = true;
                break;  // the wait is over
            }
        }
        rule.WaitEnded(answered);
    }
    EXPECT_EQ(rule.LateAnswers(), c.LateAnswers);
}

// The opening of a run by a device that repeats the letters, then an "H05"
// it does not answer.
std::vector<TExchange> Opening(std::vector<TExchange> rest)
{
    std::vector<TExchange> all = {
        {"j", {Lower('j')}, {true}},
        {"I0102A0FF", {'I'}, {true}},
    };
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Rule, LateAnswerRuleTest,
    ::testing::Values(
        // The "L" times out; its answer comes during the next "N" and is passed
        // over, so the "N" waits for its own.
        TRuleCase{"LateAnswerOfATimedOutRequest", true,
                  Opening({{"LAB12", {}, {}}, {"N00", {'L', 'N'}, {false, true}}}), 1},
        // The same answer is late again in every later wait of another letter.
        TRuleCase{"LateInEveryLaterWait", true,
                  Opening({{"LAB12", {}, {}},
                           {"N00", {'L', 'N'}, {false, true}},
                           {"k", {'L', Lower('k')}, {false, true}}}),
                  2},
        // A late "G" during a "G" looks like the real answer.
        TRuleCase{"SameLetterIsNotCaught", true, Opening({{"G07", {}, {}}, {"G01", {'G'}, {true}}}), 0},
        // A letter no request of the run had is no answer to the waiting one either.
        TRuleCase{"UnknownLetterIsLate", true,
                  Opening({{"LAB12", {}, {}}, {"N00", {'Z', 'N'}, {false, true}}}), 1},
        // A stray copy of an answer already taken ends no other wait: a copy
        // of a block's 'N' before the refusal of "m" leaves "m" to its own.
        TRuleCase{"AnsweredLetterIsLateToo", true,
                  Opening({{"LAB12", {'L'}, {true}}, {"N00", {'L', 'N'}, {false, true}}}), 1},
        TRuleCase{"StrayBlockAnswerBeforeTheClose", true,
                  Opening({{"N00", {'N'}, {true}}, {"m", {'N', Lower('m')}, {false, true}}}), 1},
        // An answer that is not the waiting request's never ends its wait, however many come.
        TRuleCase{"OnlyTheWaitingLetterEndsTheWait", true,
                  Opening({{"k", {'N', 'L', 'G', 'I', Lower('j')}, {false, false, false, false, false}}}), 5},
        // "j" answered with another letter: the rule never holds in this run.
        TRuleCase{
            "OpenWithAnotherLetter",
            true,
            {{"j", {'H'}, {true}}, {"I0102A0FF", {'I'}, {true}}, {"H05", {}, {}}, {"G07", {'H'}, {true}}},
            0},
        // Only "I" answered with another letter: the same.
        TRuleCase{"ParametersWithAnotherLetter",
                  true,
                  {{"j", {Lower('j')}, {true}},
                   {"I0102A0FF", {'Z'}, {true}},
                   {"H05", {}, {}},
                   {"G07", {'H'}, {true}}},
                  0},
        // A device that repeats one fixed letter for everything.
        TRuleCase{"OneFixedLetter",
                  true,
                  {{"j", {'H'}, {true}},
                   {"I0102A0FF", {'H'}, {true}},
                   {"H05", {}, {}},
                   {"G07", {'H'}, {true}},
                   {"N00", {'H'}, {true}}},
                  0},
        // "j" and "I" compare after bit 7 is cleared, whichever way they come.
        TRuleCase{"BitSevenIsNotPartOfTheLetter",
                  true,
                  {{"j", {'j'}, {true}},
                   {"I0102A0FF", {Lower('I')}, {true}},
                   {"H05", {}, {}},
                   {"G07", {Lower('H'), 'G'}, {false, true}}},
                  1},
        // Before "I" is answered the rule does not hold yet.
        TRuleCase{"NotBeforeTheOpeningIsDone", true, {{"j", {}, {}}, {"I0102A0FF", {Lower('j')}, {true}}}, 0},
        // Outside an update every answer ends the wait.
        TRuleCase{"OutsideARun",
                  false,
                  {{"j", {Lower('j')}, {true}},
                   {"I0102A0FF", {'I'}, {true}},
                   {"LAB12", {}, {}},
                   {"N00", {'L'}, {true}}},
                  0}),
    [](const auto &param) { return std::string(param.param.Name); });

// Each run starts afresh: no letters, no count, and the opening is judged again.
TEST(LateAnswerRule, EachRunStartsAfresh)
{
    TLateAnswerRule rule;
    rule.BeginRun();
    for (const char *command : {"j", "I0102A0FF"}) {
        rule.RequestSent(command);
        ASSERT_TRUE(rule.AnswerEndsWait(static_cast<std::uint8_t>(command[0])));
        rule.WaitEnded(true);
    }
    rule.RequestSent("LAB12");
    rule.WaitEnded(false);
    rule.RequestSent("N00");
    EXPECT_FALSE(rule.AnswerEndsWait('L'));
    rule.WaitEnded(false);
    EXPECT_EQ(rule.LateAnswers(), 1u);
    rule.EndRun();

    // Between runs the rule does not hold; the count stays readable.
    EXPECT_FALSE(rule.Holds());
    rule.RequestSent("N00");
    EXPECT_TRUE(rule.AnswerEndsWait('L'));
    EXPECT_EQ(rule.LateAnswers(), 1u);

    rule.BeginRun();
    EXPECT_EQ(rule.LateAnswers(), 0u);
    EXPECT_FALSE(rule.Holds());
    rule.RequestSent("j");
    EXPECT_TRUE(rule.AnswerEndsWait('L'));  // no letter has timed out in this run
}

}  // namespace
