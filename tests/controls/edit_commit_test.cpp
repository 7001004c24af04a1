#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "controls/edit/skin_edit_logic.h"

namespace {

constexpr int32_t kHoverTimer = 53243;

CValueModel OddEdit() {
    CValueModel model;
    model.SetPrecision(3);
    model.SetRange(1, 21);
    model.SetParity(keParityOdd);
    model.SetValue(5);
    return model;
}

TEST(SkinEditCommit, HoverTicksLeaveTheTypedTextAlone) {
    CSkinEditLogic logic;
    CValueModel model = OddEdit();
    // "2" typed on the way to "20": the hover timer ticks while the cursor rests on the edit.
    for (int tick = 0; tick < 5; ++tick) {
        const CSkinEditLogic::TimerResult result = logic.OnTimer(kHoverTimer, L"2", model);
        EXPECT_FALSE(result.newText);
        EXPECT_FALSE(result.notify);
        EXPECT_FALSE(result.stopTimer);
    }
    EXPECT_EQ(model.GetValue(), 5);
    // "20" committed by the commit timer becomes 21 and reaches the group.
    const CSkinEditLogic::TimerResult commit = logic.OnTimer(kEditCommitTimer, L"20", model);
    EXPECT_TRUE(commit.stopTimer);
    EXPECT_TRUE(commit.notify);
    ASSERT_TRUE(commit.newText);
    EXPECT_EQ(*commit.newText, L"21");
    EXPECT_EQ(model.GetValue(), 21);
}

TEST(SkinEditCommit, CommitRoundsClampsAndRewritesOnlyWhenDifferent) {
    struct Case {
        double minimum, maximum;
        int parity;
        const wchar_t* typed;
        double value;
        const wchar_t* text;  // nullptr: the text stays
        bool changed;
    } cases[] = {
        {1, 21, 1, L"12", 13, L"13", true},
        {0, 100, 0, L"150", 100, L"100", true},
        {0, 100, 0, L"42", 42, nullptr, true},
        {0, 100, 0, L"40", 40, nullptr, false},
        {0, 100, 0, L"-5", 0, L"0", true},
        // A box without a number is no value: the one before comes back and nothing changes.
        {0, 100, 0, L"", 40, L"40", false},
        {0, 100, 0, L"-", 40, L"40", false},
        {0, 100, 0, L"abc", 40, L"40", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed \"" << std::string(c.typed, c.typed + wcslen(c.typed)) << "\"");
        CSkinEditLogic logic;
        CValueModel model;
        model.SetRange(c.minimum, c.maximum);
        model.SetParity(c.parity);
        model.SetValue(40);
        const CSkinEditLogic::TimerResult result = logic.OnTimer(kEditCommitTimer, c.typed, model);
        EXPECT_EQ(model.GetValue(), c.value);
        EXPECT_EQ(result.notify, c.changed);
        if (c.text) {
            ASSERT_TRUE(result.newText);
            EXPECT_EQ(*result.newText, c.text);
        } else {
            EXPECT_FALSE(result.newText);
        }
    }
}

TEST(SkinEditCommit, TheCommitWaitsLongerForANumberStillBeingTyped) {
    CValueModel percent;
    percent.SetRange(0, 100);
    struct Case {
        const CValueModel& model;
        const wchar_t* text;
        int32_t delay;  // 0: no commit by a pause
    } cases[] = {
        {percent, L"", 0},       // cleared: waits for Enter or the focus to leave
        {percent, L"-", 0},
        {percent, L"8", kPartialNumberCommitDelay},   // on its way to "80"
        {percent, L"10", kPartialNumberCommitDelay},  // or "100"
        {percent, L"1e", kPartialNumberCommitDelay},
        {percent, L"80", kEditCommitDelay},  // no further digit stays in 0..100
        {percent, L"100", kEditCommitDelay},
        {percent, L"150", kEditCommitDelay},
        {percent, L"0", kEditCommitDelay},
        {percent, L"-5", kEditCommitDelay},
    };
    CSkinEditLogic logic;
    EXPECT_EQ(logic.OnTextChanged(L"50", percent), 0) << "the initial text arms nothing";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << std::string(c.text, c.text + wcslen(c.text)) << "\"");
        EXPECT_EQ(logic.OnTextChanged(c.text, c.model), c.delay);
    }
    const CValueModel odd = OddEdit();
    EXPECT_EQ(logic.OnTextChanged(L"2", odd), kPartialNumberCommitDelay) << "20 and 21 are still to come";
    EXPECT_EQ(logic.OnTextChanged(L"3", odd), kEditCommitDelay);
}

TEST(SkinEditCommit, StepsStartFromTheTypedTextAndUpRaises) {
    const CSkinEditLogic logic;
    CValueModel model = OddEdit();
    // Up arrow (raise) from a typed "12": committed as 13, then one odd step up.
    std::optional<std::wstring> text = logic.Step(true, L"12", model);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, L"15");
    // Down arrow (lower) from "15".
    text = logic.Step(false, *text, model);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, L"13");
    // From an emptied box the step starts at the value, not at 0.
    text = logic.Step(true, L"", model);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, L"15");
    // At the end the value stays and the text with it.
    model.SetValue(21);
    EXPECT_FALSE(logic.Step(true, L"21", model));
}

TEST(SkinEditCommit, PageUpAndPageDownStepByTen) {
    const CSkinEditLogic logic;
    CValueModel percent;
    percent.SetRange(0, 100);
    percent.SetValue(50);
    struct Case {
        bool raise;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {true, L"50", L"60"}, {false, L"60", L"50"}, {false, L"5", L"0"}, {true, L"95", L"100"}, {false, L"", L"90"},
    };
    for (const Case& c : cases) {
        const std::optional<std::wstring> text = logic.Page(c.raise, c.text, percent);
        ASSERT_TRUE(text) << c.expected;
        EXPECT_EQ(*text, c.expected);
    }
    // The odd edit keeps its parity: 5 + 10 and back.
    CValueModel odd = OddEdit();
    EXPECT_EQ(logic.Page(true, L"5", odd).value_or(L"?"), L"15");
    EXPECT_EQ(logic.Page(false, L"15", odd).value_or(L"?"), L"5");
    EXPECT_EQ(logic.Page(true, L"19", odd).value_or(L"?"), L"21");
}

TEST(SkinEditFrame, ColoursFromTheHighlight) {
    // COLORREF 0x00BBGGRR of RGB(0, 120, 215).
    const uint32_t highlight = 0x00D77800;
    const EditFrameColours colours = ComputeEditFrameColours(highlight);
    // q = 0, 30, 53; m = 53; k = 202 - int(0.14 * 202) = 174; with 0.21: 202 - 42 = 160.
    EXPECT_EQ(colours.normal, 0x00E3CCAEu);
    EXPECT_EQ(colours.disabled, 0x00D5BEA0u);
    EXPECT_EQ(colours.hot, 0x00EDD6B8u);
    EXPECT_EQ(EditFrameColour(colours, keVisualFocused), colours.hot);
    EXPECT_EQ(EditFrameColour(colours, keVisualHot), colours.hot);
    EXPECT_EQ(EditFrameColour(colours, keVisualDisabled), colours.disabled);
    EXPECT_EQ(EditFrameColour(colours, keVisualNormal), colours.normal);
    // q = 63 each; k = 192 - int(0.14 * 192) = 166.
    const EditFrameColours white = ComputeEditFrameColours(0x00FFFFFF);
    EXPECT_EQ(white.normal, 0x00E5E5E5u);
    EXPECT_EQ(white.hot, 0x00EFEFEFu);
}

}  // namespace
