// The dialog's images through preview runs: the working image is only replaced, and the source the
// runs read, the last good copy and the original keep sharing the pixels read from the host.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/dialogs/dialog_images.h"
#include "framework/host/image_copy.h"
#include "imagecore/startup/core_startup.h"
#include "tests/framework/fake_host.h"
#include "tests/framework/gated_command.h"

namespace {

// Inverts the requested part of the source into the result.
class InvertCommand : public GatedCommand {
public:
    int32_t Finish(CCommandRequest& request) override {
        for (int32_t y = 0; y < request.result->GetHeight(); ++y) {
            const uint8_t* in = ImageRow(*request.source, y);
            uint8_t* out = ImageRow(*request.result, y);
            for (int32_t x = 0; x < request.result->GetWidth() * 3; ++x) out[x] = uint8_t(255 - in[x]);
        }
        return 0;
    }
};

bool SharesPixels(const CImageBuffer& a, const CImageBuffer& b) {
    return a.IsAllocated() && b.IsAllocated() && ImageRow(a, 0) == ImageRow(b, 0);
}

TEST(DialogImages, WorkingImageIsReplacedAndTheSharesStayShares) {
    ASSERT_EQ(ImageCoreStartup(nullptr), 0);
    test::FakeHost host(6, 4, keModeRGB, 3);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t p = 0; p < 3; ++p) host.Put(x, y, p, 10 * p + 3 * x + y);
    CHostImageSet set;
    set.SetRecord(host.record.data());
    ASSERT_TRUE(set.ReadFromHost());
    const uint8_t* read = ImageRow(*set.GetWorkingImage(), 0);
    const uint8_t first = read[0];

    InvertCommand command;
    command.Release();
    CDialogImages images;
    images.Attach(set, &command);
    EXPECT_TRUE(SharesPixels(images.SourceShare(), *set.GetWorkingImage()));
    EXPECT_TRUE(SharesPixels(images.LastGood(), images.SourceShare()));
    EXPECT_TRUE(SharesPixels(command.Source(), images.SourceShare()));
    EXPECT_TRUE(SharesPixels(command.Original(), *set.GetOriginalImage()));

    // Two previews, the second on a part, each taken into the working image.
    for (const IntRect part : {IntRect{}, IntRect{1, 1, 3, 3}}) {
        images.PrepareStart(set, command);
        command.SetRequestedRect(part);
        ASSERT_EQ(command.StartProcessing().GetCode(), 0);
        command.WaitForWorker();
        CDialogImages::TakeResult(set, command);
        images.KeepLastGood();
        // The working image is new pixels; everything else still is the host's read.
        EXPECT_NE(ImageRow(*set.GetWorkingImage(), 0), read);
        EXPECT_FALSE(SharesPixels(*set.GetWorkingImage(), command.Result()));
        for (const CImageBuffer* share : {&images.SourceShare(), &images.LastGood(), &command.Source(), set.GetOriginalImage()}) {
            EXPECT_EQ(ImageRow(*share, 0), read);
            EXPECT_EQ(ImageRow(*share, 0)[0], first);
        }
    }
    // The part's preview inverted only the part: the rest is the source again.
    EXPECT_EQ(ImageRow(*set.GetWorkingImage(), 0)[0], first);
    EXPECT_EQ(ImageRow(*set.GetWorkingImage(), 1)[3], uint8_t(255 - ImageRow(images.SourceShare(), 1)[3]));

    // A failure brings the last good copy back as the source share, still shared.
    images.RestoreLastGood();
    EXPECT_EQ(ImageRow(images.SourceShare(), 0), read);
}

// Runs of a dialog in one load: the command holds nothing of a dialog once it has ended (neither
// the shares it was given nor a result), and a new dialog starts with nothing processed or
// requested, whatever an earlier one left.
TEST(DialogImages, EachDialogStartsCleanAndLeavesNothingHeld) {
    ASSERT_EQ(ImageCoreStartup(nullptr), 0);
    InvertCommand command;
    command.Release();
    for (int dialog = 0; dialog < 2; ++dialog) {
        test::FakeHost host(6, 4, keModeRGB, 3);
        CHostImageSet set;
        set.SetRecord(host.record.data());
        ASSERT_TRUE(set.ReadFromHost());
        // What the last dialog's preview and its OK left, or a command that never ran a dialog.
        command.SetProcessedRect({0, 0, 6, 4});
        command.SetRequestedRect({1, 1, 3, 3});
        CDialogImages images;
        images.Attach(set, &command);
        EXPECT_TRUE(command.NeedsProcessing({0, 0, 6, 4})) << "dialog " << dialog;
        EXPECT_TRUE(command.RequestedRect().IsEmpty()) << "dialog " << dialog;

        images.PrepareStart(set, command);
        ASSERT_EQ(command.StartProcessing().GetCode(), 0);
        command.WaitForWorker();
        command.SetProcessedRect(command.StartedRect());
        CDialogImages::TakeResult(set, command);

        // The dialog ends.
        command.ReleaseImages();
        for (CImageBuffer* held : {&command.Source(), &command.Original(), &command.Mask(), &command.Result()})
            EXPECT_FALSE(held->IsAllocated()) << "dialog " << dialog;
        EXPECT_EQ(command.Request().source, nullptr);
        EXPECT_EQ(command.Request().listener, nullptr);
        EXPECT_TRUE(command.NeedsProcessing({0, 0, 6, 4}));
        EXPECT_TRUE(set.GetWorkingImage()->IsAllocated()) << "the result is the set's";
    }
}

}  // namespace
