#include "framework/dialogs/final_pass.h"

#include "imagecore/error/error_result.h"

EFailureAction FailureAction(int32_t code, bool finalPass) {
    if (code != keErrOutOfMemory) return EFailureAction::Nothing;
    return finalPass ? EFailureAction::TellAndClose : EFailureAction::Tell;
}

EOkAction CFinalPass::OnOk(bool workerRunning) {
    if (pending_) return EOkAction::Ignore;
    if (!workerRunning) return EOkAction::AskPanel;
    okAfterRun_ = true;
    return EOkAction::AfterRun;
}

bool CFinalPass::CanClose(bool wholeAreaNeedsProcessing, const std::function<bool()>& startWholeImageRun) {
    if (pending_) return false;
    if (!wholeAreaNeedsProcessing) return true;
    // Marked only once the run is under way, so that the start itself is not refused.
    starting_ = true;
    try {
        pending_ = startWholeImageRun && startWholeImageRun();
    } catch (...) {
        starting_ = false;
        throw;
    }
    starting_ = false;
    return false;
}

ERunEndAction CFinalPass::OnRunDone() {
    if (pending_) return ERunEndAction::Close;
    if (!okAfterRun_) return ERunEndAction::Continue;
    okAfterRun_ = false;
    return ERunEndAction::AskOk;
}
