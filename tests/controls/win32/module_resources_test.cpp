#include <gtest/gtest.h>

#include <cstring>

#include "controls/art_fixture.h"
#include "controls/png/png_resource.h"
#include "controls/resources/module_resources.h"
#include "controls/skin/skin_components.h"

namespace {

// The test program carries the module's art resources; without an installed lookup they are read
// from the program's own resource section.
TEST(ModuleResources, ArtComesFromTheResourceSection) {
    SetResourceLookup(nullptr);
    for (uint16_t id = 129; id <= 144; ++id) {
        const std::vector<uint8_t> file = ArtFixture::ReadArt("raw_" + std::to_string(id) + ".rgba");
        const ResourceBytes bytes = FindModuleResource(kRawResourceType, ResourceName{id, {}});
        ASSERT_TRUE(bytes.Found()) << id;
        ASSERT_EQ(bytes.size, file.size()) << id;
        EXPECT_EQ(std::memcmp(bytes.data, file.data(), file.size()), 0) << id;
        EXPECT_FALSE(LoadRawImage(id).IsEmpty()) << id;
    }
    EXPECT_FALSE(FindModuleResource(kRawResourceType, ResourceName{0, "IDR_RAW_TICK_NORM"}).Found());
    EXPECT_FALSE(FindModuleResource(kPngResourceType, ResourceName{129, {}}).Found());

    CImageBuffer image;
    ASSERT_EQ(LoadPngResource(104, image), 0);
    EXPECT_EQ(image.GetWidth(), 20);
    EXPECT_EQ(image.GetFormat(), keFormatBGRA);
    EXPECT_EQ(LoadPngResource(105, image), kPngMissing);
    EXPECT_EQ(image.GetWidth(), 20);
}

}  // namespace
