/*
 * Checks how fault texts are parsed and how a plan turns them into a decision for each request.
 * Each test fills a TFaultSettings through the parsers, builds a plan from it and replays a short
 * string of command letters. A decision's index is therefore its request's position in that
 * string, counted from 0.
 */
#include "sim/FaultPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Decisions for a request sequence, one letter per request.
std::vector<TFaultDecision> Decide(TFaultPlan plan, const std::string &requests)
{
    // The plan is taken by value, so its counts run on within one call but never carry over to the
    // next.
    std::vector<TFaultDecision> decisions;
    for (char c : requests)
        decisions.push_back(plan.OnRequest(static_cast<std::uint8_t>(c)));
    return decisions;
}

TEST(FaultPlan, CountsEachCommandOnItsOwn)
{
    TFaultSettings settings;
    settings.Wrong = {*ParseCountedFault("N:2", false), *ParseCountedFault("k:1", false)};
    settings.Late = {*ParseLateFault("N:3:3000")};
    // The N requests sit at indexes 1, 3 and 5, so N:2 falls on d[3] and N:3 on d[5].
    const auto d = Decide(TFaultPlan(settings), "jNLNkN");
    EXPECT_FALSE(d[1].Wrong);       // 1st N
    EXPECT_TRUE(d[3].Wrong);        // 2nd N
    EXPECT_TRUE(d[4].Wrong);        // 1st k
    EXPECT_EQ(d[5].DelayMs, 3000);  // 3rd N
    EXPECT_EQ(d[3].DelayMs + d[1].DelayMs, 0);
    EXPECT_FALSE(d[0].Wrong || d[2].Wrong || d[5].Wrong);
}

TEST(FaultPlan, HangupCountsAllRequestsOrOneCommand)
{
    TFaultSettings all;
    all.Hangup = ParseCountedFault("3", true);
    const auto a = Decide(TFaultPlan(all), "jNNN");
    EXPECT_FALSE(a[1].Hangup);
    EXPECT_TRUE(a[2].Hangup);

    TFaultSettings blocks;
    blocks.Hangup = ParseCountedFault("N:3", true);
    // Index 2 is the third request but only the second N; the third N is at index 4.
    const auto b = Decide(TFaultPlan(blocks), "jNNLN");
    EXPECT_FALSE(b[2].Hangup);
    EXPECT_TRUE(b[4].Hangup);
}

TEST(FaultPlan, SilentLettersOrAll)
{
    TFaultSettings letters;
    ASSERT_TRUE(ParseSilentSet("HL", letters));
    const auto d = Decide(TFaultPlan(letters), "HjL");
    EXPECT_TRUE(d[0].Silent);
    EXPECT_FALSE(d[1].Silent);
    EXPECT_TRUE(d[2].Silent);

    TFaultSettings all;
    ASSERT_TRUE(ParseSilentSet("all", all));
    EXPECT_TRUE(Decide(TFaultPlan(all), "j")[0].Silent);

    // "L:2" silences the second "L" alone; letters and requests combine.
    TFaultSettings counted;
    ASSERT_TRUE(ParseSilentSet("L:2", counted));
    ASSERT_TRUE(ParseSilentSet("G", counted));
    // L stands at 0, 2 and 3; index 3 shows that answers resume after the counted one.
    const auto c = Decide(TFaultPlan(counted), "LNLLG");
    EXPECT_FALSE(c[0].Silent);
    EXPECT_FALSE(c[1].Silent);
    EXPECT_TRUE(c[2].Silent);
    EXPECT_FALSE(c[3].Silent);
    EXPECT_TRUE(c[4].Silent);
}

TEST(FaultPlan, MalformedTextsAreRefused)
{
    for (const char *text : {"", "N", "N:", "N:0", "N:-1", "NN:2", ":2", "N:2x", "N:99999999999"})
        EXPECT_FALSE(ParseCountedFault(text, false)) << text;
    EXPECT_FALSE(ParseCountedFault("0", true));
    // 99999999 would fit a 32-bit integer, so its refusal shows a limit on the delay itself.
    for (const char *text : {"N:10", "N:10:", "N:10:0", "N:x:10", "N:1:99999999"})
        EXPECT_FALSE(ParseLateFault(text)) << text;
    // Shared by all the refused texts, so the final check catches anything one of them left
    // behind.
    TFaultSettings settings;
    for (const char *text : {"", "L:", "L:0", ":2", "LL:2"})
        EXPECT_FALSE(ParseSilentSet(text, settings)) << text;
    EXPECT_TRUE(settings.Silent.empty() && settings.SilentAt.empty());
}

}  // namespace
