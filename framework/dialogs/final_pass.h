// The main dialog's OK and the final pass after it, as a small state machine. OK asks the panel
// whether the result is complete (its CanClose). When it is, the dialog closes at once. When it is
// not, the panel starts one last run over the whole image and marks the final pass pending; from
// then on no other run may start (neither the panel's timer nor a preset choice) and a further OK
// does nothing, until that pass ends: its end closes the dialog, its failure clears the mark and
// leaves the dialog open, unless memory ran out (FailureAction): a pass that cannot be had for
// memory, at its start or in its run, closes the dialog after saying so. Dialog thread only.
#pragma once

#include <cstdint>
#include <functional>

enum class EOkAction {
    Ignore,    // the final pass is pending: the dialog closes when it ends
    AfterRun,  // a preview runs (a preset's leaves OK enabled): OK is asked again once it is done
    AskPanel,  // ask the panel's CanClose; true closes (after waiting for the worker's thread)
};

enum class ERunEndAction {
    Close,     // the final pass is done: wait for the worker's thread and end the dialog with OK
    Continue,  // a preview is done: keep it as the last good copy and tell the panel
    AskOk,     // as Continue, then OK pressed during that preview is handled now
};

// What the dialog does when a start or a run fails for memory: it says so, and when that was the
// final pass, which cannot be had then, it closes and the host hears of memory. A start refused
// because a run still goes, or a cancelled or otherwise failed run, says nothing: the dialog
// stays as it was.
enum class EFailureAction {
    Nothing,
    Tell,          // the out-of-memory message; the dialog stays open
    TellAndClose,  // the message, then the dialog ends for memory
};
EFailureAction FailureAction(int32_t code, bool finalPass);

inline constexpr wchar_t kOutOfMemoryText[] = L"Not enough memory to filter this image.";

class CFinalPass {
public:
    bool IsPending() const { return pending_; }
    // True while CanClose starts the final pass: a start that fails now was that pass's.
    bool IsStarting() const { return starting_; }

    // OK pressed. A press while a worker runs must not close the dialog over a half-made result,
    // nor be lost: it is remembered and handled when the run is done (a failed run forgets it).
    EOkAction OnOk(bool workerRunning);

    // The CanClose of a panel that previews parts of the image: true (close now) when the whole
    // working area is processed with the current settings. Otherwise `startWholeImageRun` starts the
    // pass (the requested rectangle emptied, the run started, OK disabled); when it started, the pass
    // is pending. Answers false then, and when it could not start.
    bool CanClose(bool wholeAreaNeedsProcessing, const std::function<bool()>& startWholeImageRun);

    // Whether a run other than the final pass may start now.
    bool MayStartRun() const { return !pending_; }

    // A taken end message (see ClassifyEndMessage) of a successful run.
    ERunEndAction OnRunDone();
    // A taken end message of a failed or cancelled run: the pass is no longer pending.
    void OnRunFailed() {
        pending_ = false;
        okAfterRun_ = false;
    }

private:
    bool pending_ = false;
    bool starting_ = false;
    bool okAfterRun_ = false;
};
