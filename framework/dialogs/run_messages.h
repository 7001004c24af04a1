// The progress dialog's decisions about a run's messages, pulled out of its window: which end
// message belongs to the run in progress, what a burst of progress messages comes to, and what
// Cancel does. Dialog thread only.
#pragma once

#include <cstdint>
#include <optional>

enum class EEndMessage {
    Take,  // the latest run's end: put its result in place or report its failure
    Drop,  // the end of a run that a newer start has overtaken
};

// An end message (done or failed) that carries run `messageRun`. Only the latest run started
// (`currentRun`, CGenericCommand::CurrentRun) is taken, and only once its worker is no longer busy:
// a cancelled run's end can arrive after the next run has started, or even after that one ended.
EEndMessage ClassifyEndMessage(uint32_t messageRun, uint32_t currentRun, bool busy);

// The progress bar's value after a burst of progress messages: `first`, then each value `next`
// yields (the queued messages, removed one by one) until it yields none; the last one counts.
template <class Next>
int32_t LastProgress(int32_t first, Next&& next) {
    int32_t value = first;
    for (std::optional<int32_t> queued = next(); queued; queued = next()) value = *queued;
    return value;
}

enum class ECancelAction {
    StopRun,      // cancel the run, wait for its thread and clear the progress; the dialog stays open
    CloseDialog,  // join the ended worker's thread (CancelAndWait), clear the progress, end with Cancel
};

// Cancel while a worker thread exists (from the start until the thread has ended) only stops it.
ECancelAction DecideCancel(bool workerRunning);
