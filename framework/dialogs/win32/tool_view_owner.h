// What the tool view needs of the dialog that owns it: the command whose requested and processed
// rectangles its paints read and write, whether the final pass after OK is pending (then no
// preview may be asked for), and the settings panel's window, which gets its private messages.
// The main filter dialog implements it; the view keeps the pointer and asks on every paint.
#pragma once

#include <windows.h>

class CGenericCommand;

class IToolViewOwner {
public:
    virtual ~IToolViewOwner() = default;
    // Null while there is no command.
    virtual CGenericCommand* GetCommand() = 0;
    virtual bool IsFinalRunPending() const = 0;
    // Null while there is no panel.
    virtual HWND GetPanelWindow() const = 0;
};
