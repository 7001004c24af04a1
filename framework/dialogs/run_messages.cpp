#include "framework/dialogs/run_messages.h"

EEndMessage ClassifyEndMessage(uint32_t messageRun, uint32_t currentRun, bool busy) {
    if (busy || messageRun != currentRun) return EEndMessage::Drop;
    return EEndMessage::Take;
}

ECancelAction DecideCancel(bool workerRunning) {
    return workerRunning ? ECancelAction::StopRun : ECancelAction::CloseDialog;
}
