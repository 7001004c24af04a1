// The settings panel: the product's part of the main filter dialog, a child dialog hosted in place
// of the dialog's panel placeholder. The dialog drives it only through these virtual operations;
// the base answers as a panel without settings would. CEmptySettingsPanel is the framework's own
// panel with no settings at all: it asks for a preview 200 ms after it opens and whenever the view
// asks (message 0x402), and on OK closes at once when the whole image is processed, else runs the
// final pass first. Dialog thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/dialogs/preference_pages.h"
#include "framework/dialogs/win32/settings_panel_owner.h"
#include "ui/dialog.h"

class CSettingsPanel : public ui::CDialog {
public:
    // The panel's child dialog template (DS_CONTROL | WS_CHILD).
    virtual UINT GetDialogId() const = 0;
    // After a successful run, and after a failed one.
    virtual void OnProcessingDone() {}
    virtual void OnProcessingFailed() {}
    // The Help button: true when the panel showed help.
    virtual bool OnHelp() { return false; }
    // Refresh the controls from the command's parameters.
    virtual void UpdateControls() {}
    // The presets row's "Default" has reset the command's flagged parameters: what the panel keeps
    // beside them goes back to its default too. UpdateControls follows.
    virtual void OnDefaultsChosen() {}
    // OK: true closes the dialog. A panel that still has to process part of the image starts the
    // final pass here and answers false.
    virtual bool CanClose() { return true; }
    // A tooltip's text by control id: the string resource of that id.
    virtual std::wstring GetToolTipText(int controlId);
    // After the panel is first shown.
    virtual void OnShow() {}
    // A zero-terminated list of preference page ids, or null for the default pages.
    virtual const int32_t* GetPreferencePageIds() const { return nullptr; }
    // Further pages with their titles; none by default.
    virtual std::vector<PreferencePage> GetExtraPreferencePages() const { return {}; }

    void SetOwner(ISettingsPanelOwner* owner) { owner_ = owner; }
    ISettingsPanelOwner* Owner() const { return owner_; }

    // The dialog's immediate start with OK disabled, the focus kept where it was (or given to the
    // first setting when it was nowhere, or on a control the start disabled); true when the run
    // started.
    bool StartPreview();

    // Where the focus opens and falls back to: the control the panel names as its first setting,
    // or else the panel's first tab stop; null when the panel has no control that can take it.
    HWND FirstSetting() const;

protected:
    void SetFirstSetting(int controlId) { firstSetting_ = controlId; }
    // A run is done: its requested area counts as processed, OK is enabled and the view shows the
    // processed image.
    void ShowProcessedResult();

private:
    ISettingsPanelOwner* owner_ = nullptr;
    int firstSetting_ = 0;
};

inline constexpr UINT_PTR kEmptyPanelTimerId = 1;
inline constexpr UINT kEmptyPanelPreviewDelayMs = 200;

class CEmptySettingsPanel : public CSettingsPanel {
public:
    UINT GetDialogId() const override;
    void OnProcessingDone() override;
    void OnProcessingFailed() override;
    bool CanClose() override;

protected:
    bool OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // Asks for a preview after the delay; the view records the visible area again meanwhile.
    void RestartTimer();
};
