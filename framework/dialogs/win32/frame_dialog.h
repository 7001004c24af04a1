// The first of the two generic layers of the main filter dialog: a dialog that hosts a view (made
// by class name in place of a placeholder), a flat toolbar from a toolbar resource (tooltips from
// the string table, buttons kept in step with the view on idle), the accelerators and the icons,
// keeps the view glued to its right and bottom edges and never shrinks below the size it opened
// with. The title carries the zoom as " [%d%%]". The view and the toolbar are owned here and made
// during initialisation. Dialog thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/dialogs/dialog_layout.h"
#include "controls/win32/image_view.h"
#include "framework/host/host_image_set.h"
#include "ui/dialog.h"
#include "ui/toolbar.h"

inline constexpr UINT kToolbarChildId = 0xE800;  // the toolbar's child id, as frame windows give it

// What a command's button shows: whether it is enabled and checked.
struct CommandUiState {
    bool enabled = true;
    bool checked = false;
};

// A toolbar inside a dialog: on the dialog's idle turn it asks for each button's state.
class CDialogToolBar : public ui::CToolBar {
public:
    // `stateOf` answers a command's state, or nothing to leave the button as it is.
    void UpdateButtons(const std::function<std::optional<CommandUiState>(int command)>& stateOf);
    const std::vector<int>& Commands() const { return commands_; }
    void SetCommands(std::vector<int> commands) { commands_ = std::move(commands); }

private:
    std::vector<int> commands_;
};

// An icon loaded from the module at a given size; destroyed with its owner.
class CIconHandle {
public:
    CIconHandle() = default;
    CIconHandle(const CIconHandle&) = delete;
    CIconHandle& operator=(const CIconHandle&) = delete;
    ~CIconHandle() { Reset(); }
    bool Load(UINT id, int width, int height);
    HICON Get() const { return icon_; }
    void Reset();

private:
    HICON icon_ = nullptr;
};

class CFrameDialog : public ui::CDialog, public IZoomListener {
public:
    // Loads the accelerators and the title when their ids are not 0, and the small icon.
    CFrameDialog(UINT templateId, UINT acceleratorId, UINT titleId);
    ~CFrameDialog() override;

    // Runs the dialog modally over `owner` (which may be null).
    int Run(HWND owner);

    void SetImageSet(CHostImageSet* images) { images_ = images; }
    CHostImageSet* ImageSet() const { return images_; }
    CImageView* View() const { return view_.get(); }
    CDialogToolBar& ToolBar() { return toolbar_; }
    const std::wstring& Title() const { return title_; }

    // Replaces the placeholder by a view of the class registered as `viewClass` with
    // platform::CFactory<CImageView>.
    bool CreateView(int placeholderId, const std::string& viewClass);
    // Replaces the placeholder by the toolbar of resource `toolbarId` (and bitmap of that id).
    bool CreateToolBar(int placeholderId, UINT toolbarId);

    void OnZoomChanged(double zoom, double oldZoom) override;
    bool PreTranslateMessage(MSG& msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnInitDialog() override;
    // A command goes to the view first (OnViewCommand), then to OnDialogCommand.
    bool OnCommand(UINT id, UINT code, HWND control) final;
    virtual bool OnDialogCommand(UINT id, UINT code, HWND control) { return ui::CDialog::OnCommand(id, code, control); }
    bool OnIdle(long count) override;
    // A command offered to the view: true when it handled it. A tool view takes the zoom and tool
    // commands; a plain image view none.
    virtual bool OnViewCommand(int command);
    // The view's state of a toolbar button's command, when it has one: the tool view's tools are
    // enabled and checked when current.
    virtual std::optional<CommandUiState> ViewCommandState(int command);
    // WM_SIZE (not while minimised): the view keeps its margins.
    virtual void OnSize(int clientWidth, int clientHeight);
    // WM_GETMINMAXINFO: the smallest window size.
    virtual IntSize MinimumTrackingSize() const { return initialSize_; }
    // A tooltip's text for a toolbar button or control `id`; the string resource by default.
    virtual std::wstring ToolTipText(int id);
    // The view's state for every toolbar button.
    void UpdateToolBar();

    IntSize InitialSize() const { return initialSize_; }
    UINT TemplateId() const { return templateId_; }

private:
    bool OnToolTipText(NMHDR& header);
    void PaintMinimised();
    bool IsOverView(POINT screen) const;

    UINT templateId_;
    std::unique_ptr<CImageView> view_;
    CDialogToolBar toolbar_;
    std::wstring title_;
    CHostImageSet* images_ = nullptr;
    IntSize initialSize_;
    ViewMargins margins_;
    UINT acceleratorId_;
    CIconHandle smallIcon_;
    CIconHandle bigIcon_;
    std::string tipNarrow_;
    std::wstring tipWide_;
};

// The resize grip in the owner's bottom-right corner: a size-box scroll bar cut to a triangle that
// answers the hit test as the corner, hidden from the Z order's top and disabled while the owner
// is maximised.
class CSizeGrip {
public:
    CSizeGrip();
    virtual ~CSizeGrip();
    virtual HWND GripOwner() const = 0;
    bool CreateGrip();
    void UpdateGripPosition();
    HWND GripWindow() const { return grip_; }

private:
    static LRESULT CALLBACK GripProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    HWND grip_ = nullptr;
    int width_;
    int height_;
};
