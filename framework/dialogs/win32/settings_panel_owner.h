// What a settings panel needs of the dialog that hosts it: the command its settings write, the
// view it repaints and whose tool it follows, the dialog's window (its tool hint), the source share
// the pattern and the final pass are measured on, the final pass itself, a preview start, OK's
// enabled state and the presets row's selection. The main filter dialog implements it and sets
// itself as the panel's owner before the panel's window is made; the panel keeps the pointer.
#pragma once

#include <windows.h>

class CFinalPass;
class CGenericCommand;
class CImageBuffer;
class CImageView;

class ISettingsPanelOwner {
public:
    virtual ~ISettingsPanelOwner() = default;
    // Null while there is no command.
    virtual CGenericCommand* GetCommand() = 0;
    // Null before the dialog made its view.
    virtual CImageView* GetView() const = 0;
    virtual HWND GetDialogWindow() const = 0;
    // The image the runs read, as read from the host.
    virtual CImageBuffer& GetSourceShare() = 0;
    virtual CFinalPass& GetFinalPass() = 0;
    // The dialog's start of a run, now or after its start delay; 0 when started (or the delay set).
    virtual int StartProcessing(bool delayed) = 0;
    virtual void EnableOK(bool enable) = 0;
    // The settings are no longer the preset's: no preset is current.
    virtual void DeselectPreset() = 0;
};
