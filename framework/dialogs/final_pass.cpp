#include "framework/dialogs/final_pass.h"

EOkAction CFinalPass::OnOk(bool workerRunning) const {
    if (pending_ || workerRunning) return EOkAction::Ignore;
    return EOkAction::AskPanel;
}

bool CFinalPass::CanClose(bool wholeAreaNeedsProcessing, const std::function<bool()>& startWholeImageRun) {
    if (pending_) return false;
    if (!wholeAreaNeedsProcessing) return true;
    // Marked only once the run is under way, so that the start itself is not refused.
    pending_ = startWholeImageRun && startWholeImageRun();
    return false;
}

ERunEndAction CFinalPass::OnRunDone() const { return pending_ ? ERunEndAction::Close : ERunEndAction::Continue; }
