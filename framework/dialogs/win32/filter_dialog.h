// The main filter dialog: a resizable modal progress dialog around a product's settings panel, with
// the presets row (and its Save Preset dialog), the preferences button, the placement and size
// memory in the preference parameters (saved when the dialog object goes, after OK or Cancel), and
// OK, which closes at once when the panel says the result is complete and otherwise after the
// final pass the panel starts; while that pass is pending no other run starts. A start or run that
// fails for memory says so in a message box; when it was the final pass's, the dialog ends with
// kFilterDialogOutOfMemory. The image set's working image is only ever replaced (CDialogImages).
// The focus opens on the panel's first setting, and Tab runs through the panel, the presets row,
// OK, Cancel, Help and the preferences button (dialog_order.h). The owner sets the default size,
// command, image set and panel before Run, and the dialog object lives for one run. Dialog thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialogs/dialog_images.h"
#include "framework/dialogs/dialog_layout.h"
#include "framework/dialogs/final_pass.h"
#include "framework/dialogs/preference_pages.h"
#include "framework/dialogs/win32/progress_dialog.h"
#include "framework/dialogs/win32/settings_panel.h"
#include "framework/dialogs/win32/settings_panel_owner.h"
#include "framework/dialogs/win32/tool_view_owner.h"
#include "framework/parameters/parameter_set.h"
#include "framework/parameters/preset_store.h"
#include "controls/win32/image_button.h"
#include "ui/tooltips.h"

// The dialog's end when its initialisation failed: it closed without running half-built.
inline constexpr int kFilterDialogInitFailed = -3;
// The dialog's end when the final pass after OK could not be had for lack of memory (after saying
// so): the host is to hear of memory.
inline constexpr int kFilterDialogOutOfMemory = -4;

// The presets of the module's presets folder, one store for as long as the module is loaded, so
// that the preset one dialog run made current is still current in the next.
CPresetStore& ModulePresets();

// Runs the preferences dialog on the set with those pages, owned by `owner`: true on OK.
using PreferencesRunner =
    std::function<bool(HWND owner, CParameterSet& preferences, const std::vector<PreferencePage>& pages)>;

class CFilterDialog : public CProgressDialog,
                      public CSizeGrip,
                      public IToolViewOwner,
                      public ISettingsPanelOwner {
public:
    CFilterDialog(UINT templateId, UINT titleId, UINT toolbarId, std::string viewClass, bool presetsArea = true);
    // Saves the preference set.
    ~CFilterDialog() override;

    void SetDefaultSize(IntSize size) { defaultSize_ = size; }
    void SetPanel(CSettingsPanel* panel) { panel_ = panel; }
    void SetFitZoomAtLeastOne(bool on) { fitAtLeastOne_ = on; }
    void SetToolbarOn(bool on) { toolbarOn_ = on; }
    // Where the preference set is loaded from and saved to (the user's registry by default).
    void SetRegistry(IRegistryStore* store) { registry_ = store; }
    // The presets row's store (ModulePresets when none is given). A store without a message sink
    // shows its messages in this dialog's message boxes while the dialog lives.
    void SetPresetStore(CPresetStore* store) { presets_ = store; }
    // The preferences dialog of the framework unless another runner is given.
    void SetPreferencesRunner(PreferencesRunner runner) { preferencesRunner_ = std::move(runner); }

    // DoModal; the command's worker has ended when it returns, whatever ended the dialog.
    int Run(HWND owner);

    virtual void OnPreferencesChanged() {}
    void EnableOK(bool enable) override;
    virtual bool WantsViewFocus() const { return false; }
    virtual void CreatePreferenceParameters();
    // The command's name.
    virtual std::string GetPreferencesKey() const;
    virtual void ShowPreferences();
    virtual void ApplyPreferencesToView();
    // The top of the presets label in client coordinates.
    virtual int GetPresetsAreaTop() const;

    void OnProcessingDone() override;
    void OnProcessingFailed() override;
    void OnStartFailed(int32_t code) override;
    int StartProcessing(bool delayed) override;
    void OnZoomChanged(double zoom, double oldZoom) override;

    // The settings are no longer the preset's: the combo shows no entry and no preset is current.
    void DeselectPreset() override;

    CFinalPass& FinalPass() { return finalPass_; }
    CImageBuffer& SourceShare() { return images_.SourceShare(); }
    CParameterSet& Preferences() { return preferences_; }
    CSettingsPanel* Panel() const { return panel_; }
    IntSize MinimumSize() const { return minimum_; }

    // IToolViewOwner and ISettingsPanelOwner
    CGenericCommand* GetCommand() override { return Command(); }
    // IToolViewOwner
    bool IsFinalRunPending() const override { return finalPass_.IsPending(); }
    HWND GetPanelWindow() const override { return panel_ ? panel_->Handle() : nullptr; }
    // ISettingsPanelOwner
    CImageView* GetView() const override { return View(); }
    HWND GetDialogWindow() const override { return Handle(); }
    CImageBuffer& GetSourceShare() override { return SourceShare(); }
    CFinalPass& GetFinalPass() override { return FinalPass(); }
    // CSizeGrip
    HWND GripOwner() const override { return Handle(); }

protected:
    bool OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnDialogCommand(UINT id, UINT code, HWND control) override;
    void OnSize(int clientWidth, int clientHeight) override;
    IntSize MinimumTrackingSize() const override;
    std::wstring ToolTipText(int id) override;
    // Nothing starts while the final pass is pending, nor while the out-of-memory message shows
    // (its own message loop would let the timers start runs that fail again).
    bool MayStart() const override { return !finalPass_.IsPending() && !tellingFailure_; }
    virtual void OnOK();

private:
    bool Initialise();
    bool SetUpPanel(std::optional<int32_t>& presetsTop);
    void FillPresetCombo();
    // The presets box's dropped list: PresetListGeometry's rows and width.
    void FitPresetList();
    void OnSavePreset();
    void OnDeletePreset();
    void OnPresetSelected();
    int SelectedPreset() const;
    CPresetStore& Presets();
    void RememberControlRects();
    // A start or run that failed with `code`: the message for memory, and the end for memory when
    // it was the final pass.
    void OnFailure(int32_t code, bool finalPass);
    void ArrangeTabOrder();

    CDialogImages images_;
    CSettingsPanel* panel_ = nullptr;
    UINT toolbarId_;
    std::string viewClass_;
    IntSize defaultSize_{800, 600};
    IntSize minimum_;
    IntSize base_;
    bool presetsArea_;
    bool fitAtLeastOne_ = false;
    CFinalPass finalPass_;
    CImageButton saveButton_;
    CImageButton deleteButton_;
    CImageButton preferencesButton_;
    CGenericCommand* previousCommand_ = nullptr;
    bool toolbarOn_ = true;
    ControlRects layout_;
    CParameterSet preferences_;
    IRegistryStore* registry_ = nullptr;
    CPresetStore* presets_ = nullptr;
    bool lentPresetMessages_ = false;
    std::vector<std::wstring> presetEntries_;
    // The box shows "Default" while no preset is current: the dialog opened on the default
    // settings, or the user chose "Default", and nothing changed since.
    bool defaultsShown_ = false;
    PreferencesRunner preferencesRunner_;
    ui::CToolTips tooltips_;
    bool initialised_ = false;
    bool tellingFailure_ = false;
};
