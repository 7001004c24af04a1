#include "testhost/gallery/gallery_dialog.h"

#include <map>

#include "controls/value/control_group.h"
#include "controls/win32/check_box_ctrl.h"
#include "controls/win32/skin_ctrl.h"
#include "testhost/gallery/gallery_ids.h"
#include "ui/dialog.h"

namespace gallery {

namespace {

class CGalleryDialog : public ui::CDialog {
protected:
    bool OnInitDialog() override {
        controls::RegisterSkinnedControls();
        parent_.SetWindow(Handle());
        const int32_t types[] = {keCtrlTypeSlider, keCtrlTypeEdit};
        const int32_t ids[] = {IDC_GALLERY_SLIDER, IDC_GALLERY_EDIT};
        group_.CreateControls(&parent_, 2, types, ids);
        group_.Load({0, 100, 50, 3});
        const int32_t oddIds[] = {IDC_GALLERY_ODD_SLIDER, IDC_GALLERY_ODD_EDIT};
        odd_.CreateControls(&parent_, 2, types, oddIds);
        odd_.GetModel().SetParity(1);
        odd_.Load({1, 21, 3, 3});
        check_.CreateInDialog(Handle(), IDC_GALLERY_CHECK);
        return true;
    }

    bool OnCommand(UINT id, UINT code, HWND control) override {
        ++commands_[id];
        return ui::CDialog::OnCommand(id, code, control);
    }

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_GALLERY_QUERY) return Query(wparam, lparam);
        return ui::CDialog::WindowProc(message, wparam, lparam);
    }

private:
    LRESULT Query(WPARAM what, LPARAM argument) {
        switch (what) {
        case keQueryValue: return static_cast<LRESULT>(group_.GetModel().GetValue() * 100);
        case keQueryOddValue: return static_cast<LRESULT>(odd_.GetModel().GetValue() * 100);
        case keQueryChecked: return check_.Checked() ? 1 : 0;
        case keQueryCommands: return commands_[static_cast<UINT>(argument)];
        case keQueryButtonClicks: return commands_[IDC_GALLERY_BUTTON];
        }
        return -1;
    }

    controls::CWindowParent parent_;
    CControlGroup group_;
    CControlGroup odd_;
    controls::CSCheckBoxCtrl check_;
    std::map<UINT, LRESULT> commands_;
};

}  // namespace

int RunGallery(HWND owner) {
    CGalleryDialog dialog;
    return dialog.DoModal(owner, IDD_GALLERY);
}

}  // namespace gallery
