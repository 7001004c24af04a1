// The Save Preset dialog (template 102): the user types a name; OK refuses a name the preset store
// would refuse to write, saying why, and asks before overwriting a preset of that name; then it
// writes the set as that preset. Whatever is refused or cannot be written is told, and the dialog
// stays open with the name as typed. Dialog thread only.
#pragma once

#include <string>

#include "framework/parameters/preset_store.h"
#include "ui/dialog.h"

class CSavePresetDlg : public ui::CDialog {
public:
    CSavePresetDlg(CPresetStore& store, const CParameterSet& set) : store_(store), set_(set) {}
    // IDOK once the preset is written (it is then the store's current one), or IDCANCEL.
    int Run(HWND owner);
    const std::wstring& EnteredName() const { return name_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;

private:
    CPresetStore& store_;
    const CParameterSet& set_;
    std::wstring name_;
};
