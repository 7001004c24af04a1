// The toolbar resource as the frame dialog reads it, in the layouts of both resource compilers: the
// image size and the commands in order; a resource cut short gives nothing rather than a read past
// its end.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "framework/dialogs/toolbar_resource.h"

namespace {

// Microsoft's layout: 16-bit words.
std::vector<std::byte> Words(std::initializer_list<uint16_t> words) {
    std::vector<std::byte> bytes;
    for (const uint16_t w : words) {
        bytes.push_back(std::byte(w & 0xFF));
        bytes.push_back(std::byte(w >> 8));
    }
    return bytes;
}
// GNU windres's layout: 32-bit words and no version.
std::vector<std::byte> Dwords(std::initializer_list<uint32_t> words) {
    std::vector<std::byte> bytes;
    for (const uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(std::byte((w >> (8 * i)) & 0xFF));
    return bytes;
}

TEST(ToolbarResource, ReadsTheImageSizeAndTheCommandsInOrderInBothLayouts) {
    // 16 x 15 buttons: zoom, a separator, pan.
    for (const std::vector<std::byte>& bytes :
         {Words({1, 16, 15, 3, 32776, 0, 32778}), Dwords({16, 15, 3, 32776, 0, 32778})}) {
        const auto parsed = ParseToolbarResource(bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->imageWidth, 16);
        EXPECT_EQ(parsed->imageHeight, 15);
        EXPECT_EQ(parsed->commands, (std::vector<int>{32776, 0, 32778}));
    }
}

TEST(ToolbarResource, DamagedResourcesGiveNothing) {
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
    };
    std::vector<std::byte> odd = Words({1, 16, 15, 1, 32776});
    odd.pop_back();  // the last command word is cut in half
    const Case cases[] = {
        {"empty", {}},
        {"header cut short", Words({1, 16, 15})},
        {"fewer commands than counted", Words({1, 16, 15, 3, 32776, 32778})},
        {"a command cut in half", odd},
        {"no image width", Words({1, 0, 15, 1, 32776})},
        {"no image height", Words({1, 16, 0, 1, 32776})},
        {"32-bit words cut short", Dwords({16, 15, 2, 32776})},
        {"a 32-bit command out of range", Dwords({16, 15, 1, 0x10000})},
        {"32-bit header only", Dwords({16, 15})},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseToolbarResource(c.bytes)) << c.what;
}

TEST(ToolbarResource, TrailingPaddingIsIgnored) {
    const auto parsed = ParseToolbarResource(Words({1, 16, 15, 1, 32776, 0}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->commands, std::vector<int>{32776});
}

}  // namespace
