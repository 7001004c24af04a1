// Typed parameters and the parameter set: text forms, registry values (in memory), copies, lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>

#include "framework/parameters/parameter_set.h"
#include "framework/parameters/typed_parameters.h"

namespace {

std::vector<uint8_t> Dword(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::string Line(const CGenericParameter& parameter) {
    std::ostringstream stream;
    parameter.WriteText(stream);
    return stream.str();
}

// A set like a filter command's: ids deliberately added out of order.
CParameterSet MakeSet() {
    CParameterSet set("TestSet");
    set.Add<CIntegerParameter>(7, "SpeckleSize", 3, 1, 21);
    set.Add<CIntegerParameter>(2, "Strength", 50, 0, 100);
    set.Add<CBooleanParameter>(4, "AdjustFineDetails", false);
    set.Add<CColorParameter>(9, "CheckerMatte1", 0x00C0C0C0u);
    return set;
}

TEST(TypedParameters, DefaultNamesKindsAndRegistryTypes) {
    EXPECT_EQ(CGenericParameter().GetName(), "generic param");
    EXPECT_EQ(CBooleanParameter().GetName(), "Boolean Parameter");
    EXPECT_EQ(CIntegerParameter(0, 0, 1).GetName(), "integer param");
    EXPECT_EQ(CColorParameter(0).GetName(), "ColorParameter");
    EXPECT_EQ(CColorParameter(0).GetKind(), keParamKindColor);
    EXPECT_EQ(CIntegerParameter(0, 0, 1).GetKind(), keParamKindValue);
    EXPECT_EQ(CBooleanParameter().GetRegistryType(), keRegDword);
    EXPECT_EQ(CGenericParameter().GetRegistryType(), keRegNone);
    EXPECT_EQ(CGenericParameter().GetPresetFlag(), kPresetFlagWritten);
}

TEST(TypedParameters, PresetLines) {
    CParameterSet set = MakeSet();
    set.GetParameter(2)->SetInteger(70);
    set.GetParameter(4)->SetBoolean(true);
    set.GetParameter(9)->SetColor(0x80030201u);
    EXPECT_EQ(Line(*set.GetParameter(2)), "\tStrength : 70\n");
    EXPECT_EQ(Line(*set.GetParameter(4)), "\tAdjustFineDetails : True\n");
    EXPECT_EQ(Line(*set.GetParameter(9)), "\tCheckerMatte1 : Red 1 Green 2 Blue 3\n");
    EXPECT_EQ(Line(CGenericParameter()), "");
}

TEST(TypedParameters, IntegerText) {
    struct Case {
        const char* text;
        int result;
        int32_t stored;
    };
    const Case cases[] = {
        {"12abc", kParamOk, 12},        {"abc", kParamOk, 0},          {"  -40", kParamOk, -40},
        {"+7", kParamOk, 7},            {"500", kParamOk, 500},        {"-2147483648", kParamOk, INT32_MIN},
        {"2147483648", kParamUnreadable, 33}, {"99999999999999999999999", kParamUnreadable, 33},
    };
    for (const Case& c : cases) {
        CIntegerParameter parameter(50, 0, 100);
        parameter.AssignInteger(33);
        EXPECT_EQ(parameter.ReadText(c.text), c.result) << c.text;
        EXPECT_EQ(parameter.GetStoredValue(), c.stored) << c.text;
    }
}

TEST(TypedParameters, IntegerClampsInSetterAndGetterButNotInAssignment) {
    CIntegerParameter parameter(3, 1, 21);
    parameter.SetInteger(40);
    EXPECT_EQ(parameter.GetStoredValue(), 21);
    parameter.AssignInteger(-9);
    EXPECT_EQ(parameter.GetStoredValue(), -9);
    EXPECT_EQ(parameter.GetInteger(), 1);
    parameter.Reset();
    EXPECT_EQ(parameter.GetInteger(), 3);
    // A default outside the range is clamped when the parameter is made.
    EXPECT_EQ(CIntegerParameter(90, 0, 10).GetStoredValue(), 10);
}

TEST(TypedParameters, BooleanTextAndIntegerForms) {
    CBooleanParameter parameter(false);
    EXPECT_EQ(parameter.ReadText("True"), kParamOk);
    EXPECT_TRUE(parameter.GetBoolean());
    EXPECT_EQ(parameter.ReadText("true"), kParamOk);  // not a boolean word: no change
    EXPECT_TRUE(parameter.GetBoolean());
    EXPECT_EQ(parameter.ReadText("False"), kParamOk);
    EXPECT_FALSE(parameter.GetBoolean());
    parameter.SetInteger(5);
    EXPECT_EQ(parameter.GetInteger(), 1);
    parameter.SetInteger(0);
    EXPECT_EQ(parameter.GetInteger(), 0);
}

TEST(TypedParameters, ColorText) {
    struct Case {
        const char* text;
        int result;
        uint32_t value;
    };
    const Case cases[] = {
        {"Red 1 Green 2 Blue 3", kParamOk, 0x030201u},
        {"Red 300 Green 0 Blue 0", kParamOk, 44u},  // components modulo 256
        {"\tRed  1\tGreen 2 Blue 3 ", kParamOk, 0x030201u},
        {"Green 2 Red 1 Blue 3", kParamUnreadable, 0xAAu},
        {"Red 1 Green 2", kParamUnreadable, 0xAAu},
        {"Red x Green 2 Blue 3", kParamUnreadable, 0xAAu},
        {"Red 99999999999 Green 2 Blue 3", kParamUnreadable, 0xAAu},
    };
    for (const Case& c : cases) {
        CColorParameter parameter(0xAAu);
        EXPECT_EQ(parameter.ReadText(c.text), c.result) << c.text;
        EXPECT_EQ(parameter.GetColor(), c.value) << c.text;
    }
    CColorParameter ranged(0x10u, 0x10u, 0x20u);
    ranged.SetColor(0x15u);
    EXPECT_EQ(ranged.ReadText("Red 64 Green 0 Blue 0"), kParamOutOfRange);
    EXPECT_EQ(ranged.GetColor(), 0x10u);
}

TEST(TypedParameters, RegistryValuesMustBeFourByteDwords) {
    struct Case {
        const char* what;
        RegistryValue stored;
        int result;
        int32_t integer;  // the integer parameter's stored value afterwards (it starts at 33)
    };
    const Case cases[] = {
        {"dword", {keRegDword, Dword(500)}, kParamOk, 500},
        {"binary of four bytes", {keRegBinary, Dword(7)}, kParamUnreadable, 33},
        {"string", {keRegString, {'7', 0}}, kParamUnreadable, 33},
        {"eight-byte qword", {11, std::vector<uint8_t>(8, 1)}, kParamUnreadable, 33},
        {"short dword", {keRegDword, {1, 0}}, kParamUnreadable, 33},
        {"too long to read", {keRegDword, std::vector<uint8_t>(65, 0)}, kParamUnreadable, 33},
    };
    for (const Case& c : cases) {
        CMemoryRegistry registry;
        registry.KeyValues("Set")["Value"] = c.stored;
        const auto key = registry.Open("Set", false);
        ASSERT_TRUE(key);
        CIntegerParameter integer(50, 0, 100);
        integer.SetName("Value");
        integer.AssignInteger(33);
        EXPECT_EQ(integer.RegRead(*key), c.result) << c.what;
        EXPECT_EQ(integer.GetStoredValue(), c.integer) << c.what;

        CBooleanParameter boolean(true);
        boolean.SetName("Value");
        EXPECT_EQ(boolean.RegRead(*key), c.result) << c.what;
        CColorParameter color(0x123456u);
        color.SetName("Value");
        EXPECT_EQ(color.RegRead(*key), c.result) << c.what;
        if (c.result != kParamOk) {
            EXPECT_TRUE(boolean.GetBoolean()) << c.what;
            EXPECT_EQ(color.GetColor(), 0x123456u) << c.what;
        }
    }
    CIntegerParameter missing(50, 0, 100);
    EXPECT_EQ(missing.RegRead(*CMemoryRegistry().Open("Set", true)), kParamUnreadable);
}

TEST(TypedParameters, RegistryValueMeanings) {
    CMemoryRegistry registry;
    registry.KeyValues("Set")["Strength"] = {keRegDword, Dword(500)};
    registry.KeyValues("Set")["Flag"] = {keRegDword, Dword(2)};
    registry.KeyValues("Set")["Colour"] = {keRegDword, Dword(0x30)};
    const auto key = registry.Open("Set", false);
    CIntegerParameter strength(50, 0, 100);
    strength.SetName("Strength");
    ASSERT_EQ(strength.RegRead(*key), kParamOk);
    EXPECT_EQ(strength.GetInteger(), 100);  // stored as 500, read through the clamping getter

    CBooleanParameter flag(true);
    flag.SetName("Flag");
    ASSERT_EQ(flag.RegRead(*key), kParamOk);
    EXPECT_FALSE(flag.GetBoolean());  // only 1 is true

    CColorParameter colour(0x15u, 0x10u, 0x20u);
    colour.SetName("Colour");
    colour.SetColor(0x18u);
    EXPECT_EQ(colour.RegRead(*key), kParamOutOfRange);
    EXPECT_EQ(colour.GetColor(), 0x15u);
}

TEST(ParameterSet, LookupsAreByIdAndExactName) {
    CParameterSet set = MakeSet();
    EXPECT_EQ(set.GetParameter(2)->GetName(), "Strength");
    EXPECT_EQ(set.GetParameter(3), nullptr);
    EXPECT_EQ(set.FindParameter("Strength"), set.GetParameter(2));
    EXPECT_EQ(set.FindParameter("strength"), nullptr);
    EXPECT_EQ(set.FindParameter("Strength "), nullptr);

    // A parameter added under a taken id replaces the old one.
    set.Add<CIntegerParameter>(2, "Blending", 10, 0, 100);
    EXPECT_EQ(set.FindParameter("Strength"), nullptr);
    EXPECT_EQ(set.FindParameter("Blending")->GetInteger(), 10);
}

TEST(ParameterSet, CopiesAreIndependentClones) {
    CParameterSet set = MakeSet();
    set.GetParameter(2)->SetInteger(80);
    CParameterSet copy(set);
    EXPECT_EQ(copy.GetName(), "TestSet");
    EXPECT_NE(copy.GetParameter(2), set.GetParameter(2));
    EXPECT_EQ(copy.GetParameter(2)->GetInteger(), 80);
    EXPECT_EQ(copy.FindParameter("SpeckleSize")->GetInteger(), 3);
    copy.GetParameter(2)->SetInteger(10);
    EXPECT_EQ(set.GetParameter(2)->GetInteger(), 80);

    CParameterSet assigned("Other");
    assigned.Add<CBooleanParameter>(1, "Gone", true);
    assigned = set;
    EXPECT_EQ(assigned.GetParameter(1), nullptr);
    EXPECT_EQ(assigned.GetName(), "TestSet");
    EXPECT_TRUE(assigned.GetParameter(4)->Equals(*set.GetParameter(4)));
}

TEST(ParameterSet, AssignParameterCopiesValuesOfTheSameClassOnly) {
    CParameterSet set = MakeSet();
    CIntegerParameter source(5, 0, 10);
    source.SetInteger(9);
    set.AssignParameter(7, source);
    const auto* speckle = static_cast<CIntegerParameter*>(set.GetParameter(7));
    EXPECT_EQ(speckle->GetInteger(), 9);
    EXPECT_EQ(speckle->GetMaximum(), 10);  // range and default travel with the value
    EXPECT_EQ(speckle->GetDefault(), 5);
    set.AssignParameter(4, source);  // an integer into a boolean: nothing
    EXPECT_FALSE(set.GetParameter(4)->GetBoolean());
    set.AssignParameter(42, source);  // no such id: nothing
}

TEST(ParameterSet, TextGoesInIdOrderAndSkipsUnflagged) {
    CParameterSet set = MakeSet();
    set.GetParameter(9)->SetPresetFlag(0);
    std::ostringstream text;
    EXPECT_EQ(set.WriteText(text), 0);
    EXPECT_EQ(text.str(), "TestSet\n\tStrength : 50\n\tAdjustFineDetails : False\n\tSpeckleSize : 3\n");
}

TEST(ParameterSet, ResetToDefaultsOfFlaggedOrAll) {
    CParameterSet set = MakeSet();
    set.GetParameter(2)->SetInteger(90);
    set.GetParameter(9)->SetColor(1);
    set.GetParameter(9)->SetPresetFlag(0);
    set.ResetToDefaults(true);
    EXPECT_EQ(set.GetParameter(2)->GetInteger(), 50);
    EXPECT_EQ(set.GetParameter(9)->GetColor(), 1u);
    set.ResetToDefaults(false);
    EXPECT_EQ(set.GetParameter(9)->GetColor(), 0x00C0C0C0u);
}

TEST(ParameterSet, RegistryRoundTrip) {
    CMemoryRegistry registry;
    CParameterSet set = MakeSet();
    EXPECT_EQ(set.LoadFromRegistry(registry), kRegistryFailed);  // first use: no key, defaults stay
    EXPECT_EQ(set.GetParameter(2)->GetInteger(), 50);

    set.GetParameter(2)->SetInteger(70);
    set.GetParameter(4)->SetBoolean(true);
    set.GetParameter(9)->SetColor(0x00102030u);
    ASSERT_EQ(set.SaveToRegistry(registry), 0);
    const CMemoryRegistry::Values& values = registry.KeyValues("TestSet");
    EXPECT_EQ(values.at("Strength").type, keRegDword);
    EXPECT_EQ(values.at("Strength").bytes, Dword(70));

    CParameterSet loaded = MakeSet();
    ASSERT_EQ(loaded.LoadFromRegistry(registry), 0);
    for (int32_t id : {2, 4, 7, 9}) EXPECT_TRUE(loaded.GetParameter(id)->Equals(*set.GetParameter(id))) << id;
}

// A value that is missing, of another type or of another size falls back alone: every other value
// still loads, wherever the bad one lies in the walk.
TEST(ParameterSet, EachValueLoadsOnItsOwn) {
    CMemoryRegistry saved_registry;
    CParameterSet saved = MakeSet();
    saved.GetParameter(2)->SetInteger(11);
    saved.GetParameter(4)->SetBoolean(true);
    saved.GetParameter(7)->SetInteger(9);
    saved.GetParameter(9)->SetColor(0x00102030u);
    ASSERT_EQ(saved.SaveToRegistry(saved_registry), 0);
    const CParameterSet defaults = MakeSet();
    struct Damage {
        const char* what;
        std::optional<RegistryValue> value;  // nothing: the value is deleted
    };
    const Damage damages[] = {
        {"deleted", std::nullopt},
        {"a string", RegistryValue{keRegString, {'1', 0}}},
        {"binary", RegistryValue{keRegBinary, Dword(1)}},
        {"eight bytes", RegistryValue{keRegDword, {1, 0, 0, 0, 0, 0, 0, 0}}},
        {"empty", RegistryValue{keRegDword, {}}},
    };
    for (const int32_t damaged : {2, 4, 7, 9}) {
        for (const Damage& damage : damages) {
            CMemoryRegistry registry = saved_registry;
            const std::string name = saved.GetParameter(damaged)->GetName();
            if (damage.value) registry.KeyValues("TestSet")[name] = *damage.value;
            else registry.KeyValues("TestSet").erase(name);
            CParameterSet set = MakeSet();
            EXPECT_EQ(set.LoadFromRegistry(registry), kRegistryFailed) << name << " " << damage.what;
            for (const int32_t id : {2, 4, 7, 9}) {
                const CParameterSet& expected = id == damaged ? defaults : saved;
                EXPECT_TRUE(set.GetParameter(id)->Equals(*expected.GetParameter(id)))
                    << name << " " << damage.what << ": parameter " << id;
            }
        }
    }
}

// Only what changed after the load is written: a deleted value nobody changed stays deleted, a
// damaged one stays as it was, and nothing to write opens no key. A set never loaded writes all.
TEST(ParameterSet, SaveChangesWritesOnlyWhatChanged) {
    CMemoryRegistry registry;
    CParameterSet saved = MakeSet();
    saved.GetParameter(2)->SetInteger(11);
    saved.GetParameter(7)->SetInteger(9);
    ASSERT_EQ(saved.SaveChangesToRegistry(registry), 0);  // never loaded: every value
    CMemoryRegistry::Values& values = registry.KeyValues("TestSet");
    EXPECT_EQ(values.size(), 4u);
    values.erase("AdjustFineDetails");
    const RegistryValue damaged{keRegString, {'x', 0}};
    values["CheckerMatte1"] = damaged;

    CParameterSet set = MakeSet();
    EXPECT_EQ(set.LoadFromRegistry(registry), kRegistryFailed);
    registry.SetReadOnly(true);
    EXPECT_EQ(set.SaveChangesToRegistry(registry), 0);  // nothing changed: the key is not opened
    registry.SetReadOnly(false);

    values["Strength"] = RegistryValue{keRegDword, Dword(77)};  // written meanwhile by another run
    set.GetParameter(7)->SetInteger(5);
    set.GetParameter(4)->SetBoolean(false);  // its default: no change
    ASSERT_EQ(set.SaveChangesToRegistry(registry), 0);
    EXPECT_EQ(values.at("SpeckleSize").bytes, Dword(5));
    EXPECT_EQ(values.at("Strength").bytes, Dword(77));
    EXPECT_EQ(values.count("AdjustFineDetails"), 0u);
    EXPECT_EQ(values.at("CheckerMatte1").type, damaged.type);
    EXPECT_EQ(values.at("CheckerMatte1").bytes, damaged.bytes);

    // What was saved counts as stored; a copy keeps that; a change after the noting is written.
    values["SpeckleSize"] = RegistryValue{keRegDword, Dword(8)};
    CParameterSet copy = set;
    ASSERT_EQ(copy.SaveChangesToRegistry(registry), 0);
    EXPECT_EQ(values.at("SpeckleSize").bytes, Dword(8));
    copy.GetParameter(9)->SetColor(0x00010203u);
    copy.NoteValuesAsStored();
    copy.GetParameter(4)->SetBoolean(true);
    ASSERT_EQ(copy.SaveChangesToRegistry(registry), 0);
    EXPECT_EQ(values.at("AdjustFineDetails").bytes, Dword(1));
    EXPECT_EQ(values.at("CheckerMatte1").type, damaged.type);

    registry.SetReadOnly(true);
    copy.GetParameter(2)->SetInteger(1);
    EXPECT_EQ(copy.SaveChangesToRegistry(registry), kRegistryFailed);
}

TEST(ParameterSet, SaveFailsWhenTheKeyCannotBeWritten) {
    CMemoryRegistry registry;
    registry.SetReadOnly(true);
    EXPECT_EQ(MakeSet().SaveToRegistry(registry), kRegistryFailed);
    EXPECT_FALSE(registry.HasKey("TestSet"));
}

}  // namespace
