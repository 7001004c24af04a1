#include "controls/value/control_group.h"

#include <algorithm>

#include "platform/factory.h"

std::string ControlClassName(int32_t typeId) {
    switch (typeId) {
        case keCtrlTypeSlider: return "CSSliderCtrl";
        case keCtrlTypeEdit: return "CSEditCtrl";
        case keCtrlTypeGraph: return "CSGraphCtrl";
        default: return {};
    }
}

bool CSValueCtrl::Attach(int32_t controlId, CControlGroup* group) {
    group_ = group;
    controlId_ = controlId;
    if (!CreateInPlace(controlId, group ? group->GetParentWnd() : nullptr)) return false;
    PullFromGroup();
    return true;
}

bool CSValueCtrl::PullFromGroup() {
    if (!group_ || !IsWindowEnabled() || Model() == group_->GetModel()) return false;
    Model() = group_->GetModel();
    Redraw();
    return true;
}

void CSValueCtrl::Notify() {
    if (group_) {
        group_->SyncFromId(controlId_);
    } else if (IGroupParent* parent = WindowParent()) {
        parent->SendCommand(controlId_, WindowHandle());
    }
}

void CSValueCtrl::Detach() {
    if (group_) group_->RemoveById(controlId_, false);
}

CControlGroup::~CControlGroup() { RemoveAll(); }

bool CControlGroup::CreateControls(IGroupParent* parent, int32_t count, const int32_t* typeIds, const int32_t* controlIds) {
    parent_ = parent;
    bool all = true;
    for (int32_t i = 0; i < count; ++i) {
        if (!AddControl(typeIds[i], controlIds[i])) all = false;
    }
    return all;
}

void CControlGroup::SyncFromId(int32_t controlId) {
    const auto found = std::find_if(members_.begin(), members_.end(),
                                    [controlId](const auto& member) { return member->GetId() == controlId; });
    Sync(found == members_.end() ? nullptr : found->get());
}

bool CControlGroup::AddControl(int32_t typeId, int32_t controlId) {
    for (const auto& member : members_) {
        if (member->GetId() == controlId) return false;
    }
    const std::string name = ControlClassName(typeId);
    if (name.empty()) return false;
    std::unique_ptr<CSValueCtrl> member = platform::CFactory<CSValueCtrl>::Create(name);
    if (!member || !member->Attach(controlId, this)) return false;
    members_.push_back(std::move(member));
    return true;
}

bool CControlGroup::RemoveAt(size_t index, bool destroy) {
    std::unique_ptr<CSValueCtrl> member = std::move(members_[index]);
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(index));
    // Without the flag the caller keeps the object (a member detaching itself, for one).
    if (!destroy) static_cast<void>(member.release());
    return true;
}

bool CControlGroup::RemoveById(int32_t controlId, bool destroy) {
    for (size_t i = 0; i < members_.size(); ++i) {
        if (members_[i]->GetId() == controlId) return RemoveAt(i, destroy);
    }
    return false;
}

void CControlGroup::EnableAll(bool enable) {
    for (const auto& member : members_) {
        member->EnableWindow(enable);
        member->Invalidate(true);
    }
}

void CControlGroup::Sync(CSValueCtrl* source) {
    if (source) model_ = source->Model();
    bool taken = false;
    for (const auto& member : members_) {
        if (member.get() != source && member->PullFromGroup()) taken = true;
    }
    if (!source || !taken || !parent_) return;
    // By index: a parent that reacts by removing members must not leave the walk dangling.
    for (size_t i = 0; i < members_.size(); ++i) {
        const CSValueCtrl& member = *members_[i];
        if (member.GetId() != 0) parent_->SendCommand(member.GetId(), member.WindowHandle());
    }
}

bool CControlGroup::Remove(CSValueCtrl* member, bool destroy) {
    const auto found = std::find_if(members_.begin(), members_.end(),
                                    [member](const auto& held) { return held.get() == member; });
    if (found == members_.end()) return false;
    return RemoveAt(static_cast<size_t>(found - members_.begin()), destroy);
}

void CControlGroup::RemoveAll() {
    // Emptied first: a member's destructor that detaches finds itself gone.
    std::vector<std::unique_ptr<CSValueCtrl>> members;
    members.swap(members_);
    members.clear();
}

void CControlGroup::Load(const ValueDesc& desc) {
    model_.SetPrecision(desc.precision);
    model_.SetRange(desc.minimum, desc.maximum);
    model_.SetValue(desc.value);
    Sync(nullptr);
}
