#include "testhost/gallery/gallery_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <map>

#include "controls/value/control_group.h"
#include "controls/win32/check_box.h"
#include "controls/win32/edit_num.h"
#include "controls/win32/group_frame.h"
#include "controls/win32/image_button.h"
#include "controls/win32/skin_window.h"
#include "imagecore/startup/core_startup.h"
#include "testhost/gallery/gallery_ids.h"
#include "ui/dialog.h"
#include "ui/module.h"

namespace gallery {

namespace {

class CGalleryDialog : public ui::CDialog {
protected:
    bool OnInitDialog() override {
        RegisterSkinnedControls();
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
        frame_.Attach(Handle(), IDC_GALLERY_FRAME);
        if (button_.Attach(Handle(), IDC_GALLERY_BUTTON)) {
            button_.LoadImage(104);
            button_.SizeToImage();
            button_.SetTooltip(ui::CModule::String(IDS_GALLERY_BUTTON_TIP));
        }
        // As the preference pages use it: 4..32, whole numbers, linear, with its drop button.
        number_.CreateFromItemInt(IDC_GALLERY_NUMBER, Handle(), 4, 32, 16, 3, 0, -1, 500, true, false);
        return true;
    }

    bool OnCommand(UINT id, UINT code, HWND control) override {
        ++commands_[id];
        return ui::CDialog::OnCommand(id, code, control);
    }

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_GALLERY_QUERY) return Query(wparam, lparam);
        if (message == WM_NOTIFY) {
            // Tooltip texts by control id, as a dialog gives them: here only the strength slider's.
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
            if (info->hdr.code == TTN_GETDISPINFOW && info->hdr.idFrom == IDC_GALLERY_SLIDER) {
                info->hinst = ui::CModule::Instance();
                info->lpszText = MAKEINTRESOURCEW(IDS_GALLERY_SLIDER_TIP);
                return TRUE;
            }
        }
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
        case keQueryNumber: return static_cast<LRESULT>(number_.GetValue() * 100);
        case keSetButtonEnabled: EnableWindow(button_.Handle(), argument != 0); return 1;
        }
        return -1;
    }

    CWindowParent parent_;
    CControlGroup group_;
    CControlGroup odd_;
    CSCheckBoxCtrl check_;
    CGroupFrame frame_;
    CImageButton button_;
    CEditNum number_;
    std::map<UINT, LRESULT> commands_;
};

}  // namespace

int RunGallery(HWND owner) {
    // The image button's disabled look blends through the image core's tables.
    ImageCoreStartup(nullptr);
    CGalleryDialog dialog;
    return dialog.DoModal(owner, IDD_GALLERY);
}

}  // namespace gallery
