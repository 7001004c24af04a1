#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "controls/value/control_group.h"
#include "platform/factory.h"

namespace {

struct Command {
    int32_t id;
    uintptr_t window;
    friend bool operator==(const Command&, const Command&) = default;
};

class FakeParent : public IGroupParent {
public:
    void SendCommand(int32_t controlId, uintptr_t window) override { commands.push_back({controlId, window}); }
    // The dialog items that exist: in-place creation fails for any other id.
    std::set<int32_t> items;
    std::vector<Command> commands;
};

// A member without a window: enabled state, redraws and its made-up handle are recorded.
class FakeMember : public CSValueCtrl {
public:
    bool CreateInPlace(int32_t controlId, IGroupParent* parent) override {
        auto* fake = static_cast<FakeParent*>(parent);
        parent_ = fake;
        return fake && fake->items.count(controlId) != 0;
    }
    bool IsWindowEnabled() const override { return enabled; }
    void EnableWindow(bool enable) override { enabled = enable; }
    void Invalidate(bool) override { ++invalidations; }
    uintptr_t WindowHandle() const override { return 0x1000 + static_cast<uintptr_t>(GetId()); }
    IGroupParent* WindowParent() const override { return parent_; }

    // The user's change: the member's own model, then the notification.
    void UserSets(double value) {
        SetValue(value);
        Notify();
    }

    bool enabled = true;
    int invalidations = 0;

private:
    FakeParent* parent_ = nullptr;
};

class ControlGroupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::CFactory<CSValueCtrl>::Register("CSSliderCtrl", [] { return std::make_unique<FakeMember>(); });
        platform::CFactory<CSValueCtrl>::Register("CSEditCtrl", [] { return std::make_unique<FakeMember>(); });
    }

    void SetUp() override { parent.items = {10, 11, 12}; }

    FakeMember& Member(size_t index) { return *static_cast<FakeMember*>(group.Member(index)); }

    // A slider (10) and an edit (11) over 0..100.
    void MakePair() {
        const int32_t types[] = {keCtrlTypeSlider, keCtrlTypeEdit};
        const int32_t ids[] = {10, 11};
        ASSERT_TRUE(group.CreateControls(&parent, 2, types, ids));
        group.Load({0, 100, 40, 3});
        parent.commands.clear();
    }

    FakeParent parent;
    CControlGroup group;
};

TEST_F(ControlGroupTest, UserChangeReachesEveryMemberAndOneCommandPerMember) {
    MakePair();
    Member(0).UserSets(70);
    EXPECT_EQ(Member(1).GetValue(), 70);
    EXPECT_EQ(group.GetModel().GetValue(), 70);
    const std::vector<Command> expected{{10, 0x100A}, {11, 0x100B}};
    EXPECT_EQ(parent.commands, expected);
}

TEST_F(ControlGroupTest, ChangesThatTellNobody) {
    MakePair();
    Member(1).UserSets(40);  // the value as it was
    EXPECT_TRUE(parent.commands.empty());
    group.Load({0, 100, 55, 3});
    EXPECT_TRUE(parent.commands.empty());
    EXPECT_EQ(Member(0).GetValue(), 55);
    EXPECT_EQ(Member(1).GetValue(), 55);
    group.Sync(nullptr);
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(ControlGroupTest, SingleOrOnlyDisabledOthersNeverNotify) {
    const int32_t types[] = {keCtrlTypeSlider};
    const int32_t ids[] = {10};
    ASSERT_TRUE(group.CreateControls(&parent, 1, types, ids));
    Member(0).UserSets(7);
    EXPECT_TRUE(parent.commands.empty());

    ASSERT_TRUE(group.AddControl(keCtrlTypeEdit, 11));
    Member(1).enabled = false;
    Member(0).UserSets(8);
    EXPECT_TRUE(parent.commands.empty());
    // The disabled member keeps its old value, also once enabled again.
    EXPECT_NE(Member(1).GetValue(), 8);
    group.EnableAll(true);
    EXPECT_NE(Member(1).GetValue(), 8);
    group.Sync(nullptr);
    EXPECT_EQ(Member(1).GetValue(), 8);
}

TEST_F(ControlGroupTest, AddControlRefusals) {
    MakePair();
    struct Case {
        int32_t type;
        int32_t id;
        const char* why;
    } cases[] = {
        {keCtrlTypeEdit, 10, "id taken"},
        {1004, 12, "type outside the table"},
        {keCtrlTypeGraph, 12, "class nobody registered"},
        {keCtrlTypeSlider, 99, "no dialog item"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(group.AddControl(c.type, c.id)) << c.why;
        EXPECT_EQ(group.MemberCount(), 2u) << c.why;
    }
}

TEST_F(ControlGroupTest, CreateControlsGoesOnAfterAFailure) {
    const int32_t types[] = {keCtrlTypeSlider, 1004, keCtrlTypeEdit};
    const int32_t ids[] = {10, 11, 12};
    EXPECT_FALSE(group.CreateControls(&parent, 3, types, ids));
    ASSERT_EQ(group.MemberCount(), 2u);
    EXPECT_EQ(group.Member(0)->GetId(), 10);
    EXPECT_EQ(group.Member(1)->GetId(), 12);
    EXPECT_TRUE(group.CreateControls(&parent, 0, nullptr, nullptr));
}

TEST_F(ControlGroupTest, RemovingKeepsOrderAndHonoursTheDestroyFlag) {
    const int32_t types[] = {keCtrlTypeSlider, keCtrlTypeEdit, keCtrlTypeSlider};
    const int32_t ids[] = {10, 11, 12};
    ASSERT_TRUE(group.CreateControls(&parent, 3, types, ids));
    CSValueCtrl* middle = group.Member(1);
    middle->Detach();  // leaves without being destroyed
    std::unique_ptr<CSValueCtrl> kept(middle);
    ASSERT_EQ(group.MemberCount(), 2u);
    EXPECT_EQ(group.Member(0)->GetId(), 10);
    EXPECT_EQ(group.Member(1)->GetId(), 12);
    EXPECT_FALSE(group.RemoveById(11, true));
    EXPECT_TRUE(group.Remove(group.Member(1), true));
    EXPECT_EQ(group.MemberCount(), 1u);
    group.RemoveAll();
    EXPECT_EQ(group.MemberCount(), 0u);
}

TEST_F(ControlGroupTest, EnableAllRepaintsEveryMember) {
    MakePair();
    const int before0 = Member(0).invalidations;
    const int before1 = Member(1).invalidations;
    group.EnableAll(false);
    EXPECT_FALSE(Member(0).enabled);
    EXPECT_FALSE(Member(1).enabled);
    EXPECT_EQ(Member(0).invalidations, before0 + 1);
    EXPECT_EQ(Member(1).invalidations, before1 + 1);
}

TEST_F(ControlGroupTest, AttachPullsTheGroupValue) {
    group.CreateControls(&parent, 0, nullptr, nullptr);
    group.Load({1, 21, 9, 3});
    group.GetModel().SetParity(keParityOdd);
    ASSERT_TRUE(group.AddControl(keCtrlTypeSlider, 10));
    EXPECT_EQ(Member(0).GetValue(), 9);
    EXPECT_EQ(Member(0).GetParity(), keParityOdd);
    EXPECT_EQ(Member(0).GetMaximum(), 21);
}

TEST(ValueCtrl, OutsideAGroupNotifiesTheWindowParent) {
    FakeParent parent;
    parent.items = {3042};
    FakeMember member;
    ASSERT_TRUE(member.CreateInPlace(3042, &parent));
    member.Notify();
    // Not attached: the id is 0 until Attach stores one; the window still reports.
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].window, 0x1000u);
}

}  // namespace
