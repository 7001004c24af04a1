// The second generic layer: a frame dialog that drives a processing command. It starts runs at
// once or after a short delay (one start timer), shows their progress on a bar (a burst of
// progress messages moves it once, to the latest value), takes only the end message of the latest
// run (run numbers, run_messages.h) and puts a successful run's whole result in place as the
// working image, and makes Cancel stop a run rather than close the dialog. Dialog thread only; the
// worker reaches it only through posted messages.
#pragma once

#include <memory>

#include "framework/command/generic_command.h"
#include "framework/command/win32/window_listener.h"
#include "framework/dialogs/win32/frame_dialog.h"
#include "ui/window.h"

inline constexpr UINT_PTR kStartTimerId = 17;
inline constexpr UINT kStartDelayMs = 50;

class CProgressDialog : public CFrameDialog {
public:
    CProgressDialog(UINT templateId, int progressPlaceholderId, UINT acceleratorId, UINT titleId);
    ~CProgressDialog() override;

    void SetCommand(CGenericCommand* command) { command_ = command; }
    CGenericCommand* Command() const { return command_; }
    HWND ProgressBar() const { return progress_.Handle(); }

    virtual void OnProcessingDone() {}
    virtual void OnProcessingFailed() {}
    // The command could not start a run (not for a run still going): `code` says why, 102 for
    // memory (CGenericCommand::LastFailure).
    virtual void OnStartFailed(int32_t code) {}
    // Delayed: a start timer of kStartDelayMs (a pending one is set again); 0, or -1 when no timer
    // can be set. Immediate: the start happens now; 0.
    virtual int StartProcessing(bool delayed);

    // Every queued progress message is dropped and the bar goes to 0.
    void ClearProgress();
    // The listener the command's worker reports to: posts to this dialog.
    IProcessListener* Listener() { return listener_.get(); }

protected:
    bool OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnDialogCommand(UINT id, UINT code, HWND control) override;
    virtual void OnCancel();
    // The start timer fired (or an immediate start): cancel and wait, then start the command; true
    // when it started. Nothing starts while MayStart says no.
    bool OnStartTimer();
    virtual bool MayStart() const { return true; }

private:
    void OnProgressMessage(LPARAM percent);
    void OnEndMessage(bool done, uint32_t run);

    int progressId_;
    UINT_PTR startTimer_ = 0;
    ui::CWindow progress_;
    CGenericCommand* command_ = nullptr;
    std::unique_ptr<CWindowListener> listener_;
};
