// The frame dialogs' view, as they see it: a child window made by class name through
// platform::CFactory<IFrameView> in place of a placeholder, which shows the image set, reports zoom
// changes, takes the dialog's commands first and gives the toolbar its buttons' state. The
// dialogs reach the view only through this, so a product's view class (or a test's stand-in)
// registers under its name and nothing else changes. Dialog thread only.
#pragma once

#include <windows.h>

#include <optional>

#include "controls/view/image_view_interfaces.h"
#include "controls/view/zoomed_render.h"

class CGenericCommand;
class CFinalPass;

// What a command's user interface shows: whether its button is enabled and checked.
struct CommandUiState {
    bool enabled = true;
    bool checked = false;
};

// What the view may ask of the dialog that holds it.
class IFrameViewOwner {
public:
    virtual ~IFrameViewOwner() = default;
    virtual CGenericCommand* ViewCommand() = 0;
    // Whether the final pass after OK is pending: no preview may be asked for then.
    virtual bool IsFinalPassPending() const = 0;
    // The settings panel's window, which hears the view's requests (or null).
    virtual HWND PanelWindow() const = 0;
};

class IFrameView {
public:
    virtual ~IFrameView() = default;
    // Creates the window as a visible, bordered child `id` of `parent` over `rect` (client coordinates).
    virtual bool CreateViewWindow(HWND parent, const RECT& rect, UINT id) = 0;
    virtual HWND ViewWindow() const = 0;
    virtual void SetImageSource(IImageSource* source) = 0;
    virtual void SetZoomListener(IZoomListener* listener) = 0;
    virtual void SetOwner(IFrameViewOwner* owner) = 0;
    // The scroll sizes from the working image; the listener hears (zoom, zoom).
    virtual void InitialUpdate() = 0;
    virtual IZoomable& Zoomable() = 0;
    virtual double GetFitZoom() const = 0;
    virtual void SetStyle(const ZoomedAlphaStyle& style) = 0;
    // Shows the original (true) or the working image (false).
    virtual void ShowOriginal(bool original) = 0;
    // A command of the dialog, offered to the view first: true when the view handled it.
    virtual bool OnViewCommand(int command) = 0;
    // The state of a command's button, when the view has one for it.
    virtual std::optional<CommandUiState> CommandState(int command) = 0;
};
