// When the filter's dialog of each run in a load is answered (--answer-when): a hook on the thread
// that runs the dialogs notes each dialog's opening and each time its OK goes off (a preview
// starts) and on again (it ended), so that the watcher thread answers on what happened rather than
// on what its polling happened to see. What must come at a moment the watcher could miss is posted
// by the hook itself: the answer of a dialog answered at once, as it opens (taken before the first
// preview can start, as Enter pressed straight away), and the Cancel that stops a first preview, as
// it starts (sent from within the start, while its worker runs).
#pragma once

#include <windows.h>

#include <vector>

#include "testhost/command_line.h"

namespace dialogmoments {

class CDialogMoments {
public:
    // Hooks the calling thread (the one that runs the filter) for as long as the object lives.
    // `button` answers the dialogs (IDOK or IDCANCEL).
    CDialogMoments(std::vector<EAnswerWhen> plan, int button);
    ~CDialogMoments();
    CDialogMoments(const CDialogMoments&) = delete;
    CDialogMoments& operator=(const CDialogMoments&) = delete;

    // Whether `dialog`, the one opened last, has reached the moment its run's plan answers it at.
    // Any thread.
    bool Due(HWND dialog) const;
    // Dialogs whose first preview was to be stopped and was not seen starting. Read after the runs.
    int MissedStops() const;
};

}  // namespace dialogmoments
