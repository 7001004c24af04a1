// Several controls that show one setting: a control group owns one value model and its member
// controls, copies a change made in one member to the others and tells the parent window. Members
// are made by control type id through platform::CFactory<CSValueCtrl> under their class names.
// The members reach their windows only through the few operations below, so that the group's
// rules hold without windows; the Windows member classes implement them on their own windows.
// Everything runs on the thread that owns the dialog's windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/value/value_model.h"

enum EControlType : int32_t {
    keCtrlTypeSlider = 1001,  // CTRL_TYPE_SLIDER
    keCtrlTypeEdit = 1002,    // CTRL_TYPE_EDIT
    keCtrlTypeGraph = 1003,   // CTRL_TYPE_GRAPH
};

// The member class made for a type id; empty for an id outside the table.
std::string ControlClassName(int32_t typeId);

// The window that hears of changes: a WM_COMMAND with the control id in the low word of wParam
// (high word 0) and the member's window in lParam, sent synchronously.
class IGroupParent {
public:
    virtual ~IGroupParent() = default;
    virtual void SendCommand(int32_t controlId, uintptr_t window) = 0;
    // The parent's own window, in which members replace their dialog items; 0 when it has none.
    virtual uintptr_t ParentWindow() const { return 0; }
};

class CControlGroup;

// The window side of a member, abstract.
class CSGroupMember {
public:
    virtual ~CSGroupMember() = default;
    virtual bool Attach(int32_t controlId, CControlGroup* group) = 0;
    virtual bool PullFromGroup() = 0;
    virtual void Redraw() = 0;
    virtual CControlGroup* GetGroup() const = 0;
    virtual int32_t GetId() const = 0;

    // The window operations the group needs.
    virtual bool IsWindowEnabled() const = 0;
    virtual void EnableWindow(bool enable) = 0;
    virtual void Invalidate(bool erase) = 0;
    virtual uintptr_t WindowHandle() const = 0;
    // The parent of the member's own window, told of changes when the member is in no group.
    virtual IGroupParent* WindowParent() const = 0;
};

// A member: the window side above and its own copy of the value (the second base).
class CSValueCtrl : public CSGroupMember, public CValueModel {
public:
    // Stores group and id, creates the window in place of the dialog item, then pulls the value.
    bool Attach(int32_t controlId, CControlGroup* group) override;
    // False when the window is disabled or the value is already the group's; else copies the
    // group's model and redraws.
    bool PullFromGroup() override;
    // By default the whole window is invalidated with erase.
    void Redraw() override { Invalidate(true); }
    CControlGroup* GetGroup() const override { return group_; }
    int32_t GetId() const override { return controlId_; }

    // Makes the member's window in place of the parent's dialog item with this id.
    virtual bool CreateInPlace(int32_t controlId, IGroupParent* parent) = 0;
    // After the user changed the member's own model: the group syncs the others from it; outside
    // a group the window's parent gets WM_COMMAND.
    virtual void Notify();
    // Leaves the group without being destroyed.
    virtual void Detach();

    CValueModel& Model() { return *this; }
    const CValueModel& Model() const { return *this; }

protected:
    // For members that are not in a group (check boxes): only the id is stored.
    void SetControlId(int32_t controlId) { controlId_ = controlId; }

private:
    CControlGroup* group_ = nullptr;
    int32_t controlId_ = 0;
};

class CControlGroup {
public:
    CControlGroup() = default;
    CControlGroup(const CControlGroup&) = delete;
    CControlGroup& operator=(const CControlGroup&) = delete;
    virtual ~CControlGroup();

    // Adds pair i (type id, control id) for every i, going on after a failure; true when all
    // succeeded (also for none).
    virtual bool CreateControls(IGroupParent* parent, int32_t count, const int32_t* typeIds, const int32_t* controlIds);
    virtual void SyncFromId(int32_t controlId);
    // False, and the group unchanged, for a taken control id, an unknown type id, a class that
    // cannot be made or a failed in-place creation.
    virtual bool AddControl(int32_t typeId, int32_t controlId);
    virtual bool RemoveById(int32_t controlId, bool destroy);
    virtual IGroupParent* GetParentWnd() const { return parent_; }
    virtual CValueModel& GetModel() { return model_; }
    virtual void EnableAll(bool enable);
    // With a source, its model becomes the group's; the others pull it, and when any of them took
    // it the parent hears once per member with a non-zero id. Without a source nobody is told.
    virtual void Sync(CSValueCtrl* source);
    virtual bool Remove(CSValueCtrl* member, bool destroy);
    virtual void RemoveAll();

    // Precision, range, value, then a silent sync.
    void Load(const ValueDesc& desc);

    size_t MemberCount() const { return members_.size(); }
    CSValueCtrl* Member(size_t index) const { return members_[index].get(); }

private:
    bool RemoveAt(size_t index, bool destroy);

    IGroupParent* parent_ = nullptr;
    CValueModel model_;
    // Deleted by RemoveAll, the destroy flag or the destructor; removed without it, released.
    std::vector<std::unique_ptr<CSValueCtrl>> members_;
};
