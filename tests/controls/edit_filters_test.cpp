#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "controls/edit/skin_edit_logic.h"
#include "controls/numedit/number_edit_logic.h"

namespace {

struct FilterCase {
    const wchar_t* text;
    EditSelection selection;
    wchar_t character;
    int32_t precisionOrFormat;
    bool accepted;
};

const EditLocale kDot{L".", L"-"};
const EditLocale kComma{L",", L"-"};

TEST(SkinEditFilter, CharactersByTextSelectionAndLocale) {
    const FilterCase cases[] = {
        {L"12", {2, 2}, L'7', 3, true},
        {L"12", {2, 2}, kBackspace, 3, true},
        {L"12", {2, 2}, L'.', 3, false},      // whole steps take no separator
        {L"1", {1, 1}, L'.', 2, true},
        {L"1.5", {3, 3}, L'.', 2, false},     // a second separator
        {L"1.5", {1, 3}, L'.', 2, true},      // typed over the selection holding the first
        {L"5", {0, 0}, L'-', 3, true},
        {L"5", {1, 1}, L'-', 3, false},       // the sign only at the start
        {L"5", {0, 1}, L'-', 3, true},
        {L"", {0, 0}, L'e', 3, false},        // never first
        {L"5", {1, 1}, L'e', 3, true},
        {L"5", {1, 1}, L'E', 3, true},
        {L"5e2", {3, 3}, L'E', 3, false},     // only once
        {L"5e2", {1, 2}, L'e', 3, true},
        {L"12", {2, 2}, 22, 3, false},        // Ctrl+V
        {L"12", {2, 2}, L'\r', 3, false},
        {L"12", {2, 2}, L'a', 3, false},
        {L"12", {2, 2}, L' ', 3, false},
        {L"12", {9, 9}, L'-', 3, false},      // a selection past the text is clipped to it
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(SkinEditAcceptsChar(c.text, c.selection, c.character, kDot, c.precisionOrFormat), c.accepted)
            << "text '" << std::wstring(c.text).size() << "' char " << static_cast<int>(c.character);
    }
}

TEST(SkinEditFilter, LocaleStringsDecide) {
    EXPECT_TRUE(SkinEditAcceptsChar(L"1", {1, 1}, L',', kComma, 2));
    EXPECT_FALSE(SkinEditAcceptsChar(L"1", {1, 1}, L'.', kComma, 2));
    const EditLocale none{};
    EXPECT_FALSE(SkinEditAcceptsChar(L"1", {1, 1}, L'.', none, 2));
    EXPECT_FALSE(SkinEditAcceptsChar(L"", {0, 0}, L'-', none, 3));
}

TEST(NumberEditFilter, CharactersByTextSelectionFormatAndLocale) {
    const FilterCase cases[] = {
        {L"12", {2, 2}, L'3', 3, true},
        {L"12", {2, 2}, kBackspace, 3, true},
        {L"12", {1, 1}, L'-', 3, true},       // the sign anywhere, any number of times
        {L"-1-", {3, 3}, L'-', 3, true},
        {L"ff", {2, 2}, L'-', 4, false},
        {L"f", {1, 1}, L'a', 4, true},
        {L"f", {1, 1}, L'F', 4, true},
        {L"f", {1, 1}, L'g', 4, false},
        {L"1", {1, 1}, L'a', 3, false},
        {L"1", {1, 1}, L'.', 1, true},
        {L"1.2", {3, 3}, L'.', 1, false},
        {L"1.2", {0, 3}, L'.', 0, true},
        {L"1", {1, 1}, L'.', 3, false},
        {L"1", {1, 1}, L'.', 4, false},
        {L"1", {1, 1}, L'e', 3, true},
        {L"1", {0, 0}, L'e', 3, false},
        {L"1e", {2, 2}, L'e', 3, false},
        {L"1", {1, 1}, L'e', 4, true},        // a hex digit there
        {L"1", {1, 1}, 22, 3, false},
        {L"1", {1, 1}, 0x7F, 3, false},
    };
    const NumberEditLocale locale{L".", L"-"};
    for (const FilterCase& c : cases) {
        EXPECT_EQ(NumberEditAcceptsChar(c.text, c.selection, c.character, locale, c.precisionOrFormat), c.accepted)
            << "format " << c.precisionOrFormat << " char " << static_cast<int>(c.character);
    }
}

TEST(EditText, SetsAndNumbers) {
    EXPECT_TRUE(IsCharInSet(L',', L".,"));
    EXPECT_FALSE(IsCharInSet(L';', L".,"));
    EXPECT_EQ(FindAnyOf(L"1,5.2", L".,"), 3);  // the set's order first, not the text's
    EXPECT_EQ(FindAnyOf(L"15", L".,"), -1);
    struct Case {
        const wchar_t* text;
        double value;
    } cases[] = {{L"12", 12},   {L"  7.5xyz", 7.5}, {L"-3", -3}, {L"+4", 4},   {L"1e2", 100},
                 {L"abc", 0},   {L"", 0},           {L".5", 0.5}, {L"1,5", 1}, {L"+-2", 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseLeadingNumber(c.text), c.value);
    for (const wchar_t* text : {L"12", L" 7.5xyz", L"-3", L"+4", L".5", L"1e"}) EXPECT_TRUE(HasLeadingNumber(text));
    for (const wchar_t* text : {L"", L"-", L"+", L"abc", L"+-2", L"e5"}) EXPECT_FALSE(HasLeadingNumber(text));
    EXPECT_TRUE(HasLeadingHex(L"ff"));
    EXPECT_TRUE(HasLeadingHex(L"-a"));
    EXPECT_FALSE(HasLeadingHex(L""));
    EXPECT_FALSE(HasLeadingHex(L"-"));
    EXPECT_DOUBLE_EQ(ParseLeadingHex(L"ff"), 255);
    EXPECT_DOUBLE_EQ(ParseLeadingHex(L"0x1A"), 26);
    EXPECT_DOUBLE_EQ(ParseLeadingHex(L"zz"), 0);
    EXPECT_DOUBLE_EQ(ParseLeadingHex(L"10g"), 16);
}

}  // namespace

namespace {

TEST(EditText, HowFarATypedNumberHasCome) {
    struct Case {
        const wchar_t* text;
        double minimum, maximum;
        bool fractions;
        ETypedNumber expected;
    } cases[] = {
        {L"", 0, 100, false, ETypedNumber::kNone},
        {L"-", -10, 10, false, ETypedNumber::kNone},
        {L"8", 0, 100, false, ETypedNumber::kPartial},
        {L"80", 0, 100, false, ETypedNumber::kComplete},
        {L"0", 0, 100, false, ETypedNumber::kComplete},  // "05" is nobody's way to 5
        {L"0", 0, 1, true, ETypedNumber::kPartial},      // but "0.5" is
        {L"8", 0, 100, true, ETypedNumber::kPartial},
        {L"9", 0, 9.5, true, ETypedNumber::kPartial},    // 9.1 .. 9.5
        {L"9", 0, 9, true, ETypedNumber::kComplete},
        {L"9.5", 0, 9.5, true, ETypedNumber::kComplete}, // "9.50" is the same number
        {L"-", 0, 100, false, ETypedNumber::kNone},
        {L"-1", -20, 0, false, ETypedNumber::kPartial},  // "-12"
        {L"-5", 0, 100, false, ETypedNumber::kComplete},
        {L"4", 4, 32, false, ETypedNumber::kComplete},
        {L"3", 4, 32, false, ETypedNumber::kPartial},    // below the minimum, on its way to 30
    };
    for (const Case& c : cases) {
        const std::string text(c.text, c.text + std::wcslen(c.text));
        EXPECT_EQ(ClassifyTypedNumber(c.text, c.minimum, c.maximum, c.fractions), c.expected)
            << "\"" << text << "\" in " << c.minimum << ".." << c.maximum;
    }
    EXPECT_EQ(TypedNumberCommitDelay(ETypedNumber::kNone, 500), 0);
    EXPECT_EQ(TypedNumberCommitDelay(ETypedNumber::kPartial, 500), kPartialNumberCommitDelay);
    EXPECT_EQ(TypedNumberCommitDelay(ETypedNumber::kPartial, 3000), 3000);
    EXPECT_EQ(TypedNumberCommitDelay(ETypedNumber::kComplete, 500), 500);
}

}  // namespace
