// The Save Preset dialog (template 102): the user types a name; OK refuses a name the preset store
// would refuse to write, and asks before overwriting a preset of that name. Dialog thread only.
#pragma once

#include <string>

#include "framework/parameters/preset_store.h"
#include "ui/dialog.h"

class CSavePresetDlg : public ui::CDialog {
public:
    explicit CSavePresetDlg(const CPresetStore& store) : m_store(store) {}
    // IDOK with the name entered, or IDCANCEL.
    int Run(HWND owner);
    const std::wstring& EnteredName() const { return m_name; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;

private:
    const CPresetStore& m_store;
    std::wstring m_name;
};
