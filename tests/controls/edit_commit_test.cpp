#include <gtest/gtest.h>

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
    } cases[] = {
        {1, 21, 1, L"12", 13, L"13"},
        {0, 100, 0, L"150", 100, L"100"},
        {0, 100, 0, L"42", 42, nullptr},
        {0, 100, 0, L"abc", 0, L"0"},
        {0, 100, 0, L"-5", 0, L"0"},
    };
    for (const Case& c : cases) {
        CSkinEditLogic logic;
        CValueModel model;
        model.SetRange(c.minimum, c.maximum);
        model.SetParity(c.parity);
        const CSkinEditLogic::TimerResult result = logic.OnTimer(kEditCommitTimer, c.typed, model);
        EXPECT_EQ(model.GetValue(), c.value);
        if (c.text) {
            ASSERT_TRUE(result.newText);
            EXPECT_EQ(*result.newText, c.text);
        } else {
            EXPECT_FALSE(result.newText);
        }
    }
}

TEST(SkinEditCommit, FirstChangeDoesNotArmTheTimer) {
    CSkinEditLogic logic;
    EXPECT_FALSE(logic.OnTextChanged());
    EXPECT_TRUE(logic.OnTextChanged());
    EXPECT_TRUE(logic.OnTextChanged());
}

TEST(SkinEditCommit, StepsStartFromTheTypedText) {
    const CSkinEditLogic logic;
    CValueModel model = OddEdit();
    // Down arrow (raise) from a typed "12": committed as 13, then one odd step up.
    std::optional<std::wstring> text = logic.Step(true, L"12", model);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, L"15");
    // Up arrow (lower) from "15".
    text = logic.Step(false, *text, model);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, L"13");
    // At the end the value stays and the text with it.
    model.SetValue(21);
    EXPECT_FALSE(logic.Step(true, L"21", model));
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
