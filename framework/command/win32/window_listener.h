// Hands a worker's reports to a window as the private messages the dialogs handle: posted, never
// sent, so that the worker never waits for the window's thread.
#pragma once

#include <windows.h>

#include "framework/command/generic_command.h"

inline constexpr UINT WM_PROCESS_PROGRESS = 1725;  // wParam the command, lParam the percentage
inline constexpr UINT WM_PROCESS_DONE = 0x702;    // wParam the run's number, lParam 0
inline constexpr UINT WM_PROCESS_FAILED = 0x703;  // wParam the run's number, lParam 0

class CWindowListener final : public IProcessListener {
public:
    explicit CWindowListener(HWND window) : window_(window) {}
    void OnProgress(CGenericCommand& command, int32_t percent) override;
    void OnDone(CGenericCommand& command, uint32_t run) override;
    void OnFailed(CGenericCommand& command, uint32_t run) override;

private:
    HWND window_;
};
