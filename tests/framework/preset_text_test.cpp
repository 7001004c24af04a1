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

TEST_F(PresetText, ResetsFlaggedParametersAndSkipsWhatItDoesNotKnow) {
    Disturb();
    EXPECT_EQ(Read("Velmora\n\n\tUnknown : 5\n\tBlending :\n\tstrength : 9\n\tAdjustFineDetails : True"), kPresetOk);
    EXPECT_EQ(Integer(2), 50);  // "strength" names nothing
    EXPECT_EQ(Integer(3), 50);  // a line without a value is skipped
    EXPECT_TRUE(set_.GetParameter(4)->GetBoolean());
    EXPECT_EQ(set_.GetParameter(8)->GetColor(), 0x00FFFFFFu);
    EXPECT_EQ(Integer(9), 7);  // not flagged: not reset
}

TEST_F(PresetText, GarbageValuesAreReadAsFarAsTheParameterAccepts) {
    Disturb();
    EXPECT_EQ(Read("junk\n\tStrength : 12abc\n\tBlending : abc\n\tAdjustFineDetails : maybe\n"), kPresetOk);
    EXPECT_EQ(Integer(2), 12);
    EXPECT_EQ(Integer(3), 0);
    EXPECT_FALSE(set_.GetParameter(4)->GetBoolean());  // reset, and "maybe" changes nothing
}

TEST_F(PresetText, OutOfRangeColourTakesTheDefault) {
    set_.Add<CColorParameter>(8, "Matte", 0x00000010u, 0x10u, 0x20u);
    EXPECT_EQ(Read("Velmora\n\tMatte : Red 200 Green 0 Blue 0\n\tStrength : 60\n"), kPresetOk);
    EXPECT_EQ(set_.GetParameter(8)->GetColor(), 0x10u);
    EXPECT_EQ(Integer(2), 60);
}

TEST_F(PresetText, DamagedTextChangesNoParameter) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"integer beyond 32 bits", "Velmora\n\tBlending : 10\n\tStrength : 4294967296\n"},
        {"colour that cannot be read", "Velmora\n\tBlending : 10\n\tMatte : Blue 1\n"},
        {"line over the limit", "Velmora\n\tBlending : 10\n\tStrength : 7" + std::string(kMaxPresetLineLength, ' ') + "\n"},
        {"text over the limit", "Velmora\n\tBlending : 10\n" + std::string(kMaxPresetBytes, '\n')},
    };
    for (const Case& c : cases) {
        Disturb();
        EXPECT_EQ(Read(c.text), kPresetUnreadable) << c.what;
        ExpectDisturbed();
    }
    // The longest line allowed still reads.
    Disturb();
    EXPECT_EQ(Read("\tStrength : 7" + std::string(kMaxPresetLineLength - 13, ' ')), kPresetOk);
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
