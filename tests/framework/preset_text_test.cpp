// Reading preset text into a set: the line grammar, resets, and damaged text changing nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/parameters/preset_text.h"
#include "framework/parameters/typed_parameters.h"

namespace {

class PresetText : public ::testing::Test {
protected:
    PresetText() : set_("Velmora") {
        set_.Add<CIntegerParameter>(2, "Strength", 50, 0, 100);
        set_.Add<CIntegerParameter>(3, "Blending", 50, 0, 100);
        set_.Add<CBooleanParameter>(4, "AdjustFineDetails", false);
        set_.Add<CColorParameter>(8, "Matte", 0x00FFFFFFu);
        set_.Add<CIntegerParameter>(9, "Unflagged", 1, 0, 9)->SetPresetFlag(0);
    }

    int Read(const std::string& text) {
        std::istringstream stream(text);
        return ReadPreset(stream, set_);
    }
    int32_t Integer(int32_t id) const { return set_.GetParameter(id)->GetInteger(); }

    // Every parameter away from its default, to see what a read resets.
    void Disturb() {
        set_.GetParameter(2)->SetInteger(11);
        set_.GetParameter(3)->SetInteger(12);
        set_.GetParameter(4)->SetBoolean(true);
        set_.GetParameter(8)->SetColor(0x123456u);
        set_.GetParameter(9)->SetInteger(7);
    }
    void ExpectDisturbed() const {
        EXPECT_EQ(Integer(2), 11);
        EXPECT_EQ(Integer(3), 12);
        EXPECT_TRUE(set_.GetParameter(4)->GetBoolean());
        EXPECT_EQ(set_.GetParameter(8)->GetColor(), 0x123456u);
        EXPECT_EQ(Integer(9), 7);
    }

    CParameterSet set_;
};

TEST_F(PresetText, LineFormsSetTheNamedParameter) {
    const char* lines[] = {
        "\tStrength : 70",
        "  Strength   :   70  ",
        "Strength:70",
        "Strength\t:\t70\r",  // a file written with CR LF line ends
        "Strength 70",
        "Strength :: 70",
    };
    for (const char* line : lines) {
        set_.GetParameter(2)->SetInteger(1);
        EXPECT_EQ(Read(std::string("Velmora\n") + line + "\n"), kPresetOk) << line;
        EXPECT_EQ(Integer(2), 70) << line;
    }
}

TEST_F(PresetText, ResetsFlaggedParametersAndSkipsBlankLines) {
    Disturb();
    EXPECT_EQ(Read("Velmora\n\n   \n\t\r\n\tAdjustFineDetails : True\n\n"), kPresetOk);
    EXPECT_EQ(Integer(2), 50);  // named by no line: the default
    EXPECT_EQ(Integer(3), 50);
    EXPECT_TRUE(set_.GetParameter(4)->GetBoolean());
    EXPECT_EQ(set_.GetParameter(8)->GetColor(), 0x00FFFFFFu);
    EXPECT_EQ(Integer(9), 7);  // not flagged: not reset
    // An editor's byte order mark before the set's name, and blanks around it.
    EXPECT_EQ(Read("\xEF\xBB\xBF  Velmora \r\n\tStrength : 60\r\n"), kPresetOk);
    EXPECT_EQ(Integer(2), 60);
}

// Text that is not a preset this set wrote, or a value its parameter does not take whole and in
// range: refused with the reason and the line, and no parameter changes.
TEST_F(PresetText, DamagedOrOutOfRangeTextIsRefusedWithItsReason) {
    set_.Add<CColorParameter>(10, "Ranged", 0x00000010u, 0x10u, 0x20u);
    struct Case {
        const char* what;
        std::string text;
        EPresetProblem kind;
        std::size_t line;
    };
    const Case cases[] = {
        {"empty file", "", EPresetProblem::NotThisSet, 1},
        {"another set's name", "Other\n\tStrength : 60\n", EPresetProblem::NotThisSet, 1},
        {"junk first line", "junk\n\tStrength : 60\n", EPresetProblem::NotThisSet, 1},
        {"no name line", "\tStrength : 60\n", EPresetProblem::NotThisSet, 1},
        {"unknown name", "Velmora\n\tStrength : 60\n\tUnknown : 5\n", EPresetProblem::UnknownName, 3},
        {"name in another case", "Velmora\n\tstrength : 60\n", EPresetProblem::UnknownName, 2},
        {"a value without a name", "Velmora\n\t: 60\n", EPresetProblem::UnknownName, 2},
        {"no value", "Velmora\n\tBlending :\n", EPresetProblem::BadValue, 2},
        {"cut after the separator", "Velmora\n\tStrength :", EPresetProblem::BadValue, 2},
        {"number and junk", "Velmora\n\tStrength : 12abc\n", EPresetProblem::BadValue, 2},
        {"no number", "Velmora\n\tBlending : abc\n", EPresetProblem::BadValue, 2},
        {"two numbers", "Velmora\n\tBlending : 1 2\n", EPresetProblem::BadValue, 2},
        {"boolean word in another case", "Velmora\n\tAdjustFineDetails : true\n", EPresetProblem::BadValue, 2},
        {"boolean junk", "Velmora\n\tAdjustFineDetails : maybe\n", EPresetProblem::BadValue, 2},
        {"integer beyond 64 bits", "Velmora\n\tStrength : 99999999999999999999999\n", EPresetProblem::BadValue, 2},
        {"colour that cannot be read", "Velmora\n\tMatte : Blue 1\n", EPresetProblem::BadValue, 2},
        {"colour with more words", "Velmora\n\tMatte : Red 1 Green 2 Blue 3 Alpha 4\n", EPresetProblem::BadValue, 2},
        {"integer over its maximum", "Velmora\n\tStrength : 500\n", EPresetProblem::OutOfRange, 2},
        {"integer under its minimum", "Velmora\n\tBlending : -1\n", EPresetProblem::OutOfRange, 2},
        {"integer beyond 32 bits", "Velmora\n\tStrength : 4294967296\n", EPresetProblem::OutOfRange, 2},
        {"colour component over 255", "Velmora\n\tMatte : Red 300 Green 0 Blue 0\n", EPresetProblem::OutOfRange, 2},
        {"colour outside its range", "Velmora\n\tRanged : Red 200 Green 0 Blue 0\n", EPresetProblem::OutOfRange, 2},
        {"line over the limit",
         "Velmora\n\tBlending : 10\n\tStrength : 7" + std::string(kMaxPresetLineLength, ' ') + "\n",
         EPresetProblem::TooLarge, 3},
        {"text over the limit", "Velmora\n\tBlending : 10\n" + std::string(kMaxPresetBytes, '\n'),
         EPresetProblem::TooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disturb();
        std::istringstream stream(c.text);
        PresetProblem problem;
        EXPECT_EQ(ReadPreset(stream, set_, &problem), kPresetUnreadable);
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_EQ(problem.line, c.line);
        EXPECT_FALSE(DescribePresetProblem(problem).empty());
        ExpectDisturbed();
    }
}

TEST_F(PresetText, TheReasonNamesTheLineTheSettingAndTheValue) {
    const auto reason = [&](const std::string& text) {
        std::istringstream stream(text);
        PresetProblem problem;
        ReadPreset(stream, set_, &problem);
        return DescribePresetProblem(problem);
    };
    EXPECT_EQ(reason("Velmora\n\tStrength : 500\n"), L"Line 2: 500 is out of range for Strength.");
    EXPECT_EQ(reason("Velmora\n\tBlending : 10\n\tStrength : 12abc\n"), L"Line 3: \"12abc\" is not a value for Strength.");
    EXPECT_EQ(reason("Velmora\n\tNoise : 1\n"), L"Line 2 names no setting of this filter: \"Noise\".");
    EXPECT_EQ(reason("Velmora\n\tStrength :\n"), L"Line 2 gives no value for Strength.");
    EXPECT_EQ(reason("Other\n"), L"The file starts with \"Other\", not \"Velmora\": it is not a preset of this filter, or it is damaged.");
    // A long value is cut, and bytes that are not ASCII show as question marks.
    const std::wstring cut = reason("Velmora\n\tStrength : 1" + std::string(100, 'x') + "\xC3\xA9\n");
    EXPECT_LT(cut.size(), 120u);
    EXPECT_EQ(reason("Velmora\n\tStr\xC3\xA9ngth : 1\n"), L"Line 2 names no setting of this filter: \"Str??ngth\".");
}

TEST_F(PresetText, TheLongestLineAllowedStillReads) {
    Disturb();
    EXPECT_EQ(Read("Velmora\n\tStrength : 7" + std::string(kMaxPresetLineLength - 13, ' ')), kPresetOk);
    EXPECT_EQ(Integer(2), 7);
}

TEST_F(PresetText, AFailedStreamChangesNothing) {
    Disturb();
    std::istringstream stream("\tStrength : 70\n");
    stream.setstate(std::ios::failbit);
    EXPECT_EQ(ReadPreset(stream, set_), kPresetUnreadable);
    ExpectDisturbed();
}

TEST_F(PresetText, WrittenTextReadsBack) {
    set_.GetParameter(2)->SetInteger(0);
    set_.GetParameter(3)->SetInteger(100);
    set_.GetParameter(4)->SetBoolean(true);
    set_.GetParameter(8)->SetColor(0x00010203u);
    std::stringstream text;
    set_.WriteText(text);
    CParameterSet copy(set_);
    copy.ResetToDefaults(false);
    ASSERT_EQ(ReadPreset(text, copy), kPresetOk);
    for (int32_t id : {2, 3, 4, 8}) EXPECT_TRUE(copy.GetParameter(id)->Equals(*set_.GetParameter(id))) << id;
}

}  // namespace
