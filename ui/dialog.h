// Dialogs from the module's templates: modal ones with a message loop of their own, and child
// dialogs (DS_CONTROL | WS_CHILD templates) that live inside another window.
// The modal loop disables the owner's top-level window while it runs and enables and reactivates it
// before the dialog window is destroyed. Each message first goes through the pre-translate chain
// (the windows from the target up to the dialog; the dialog itself tries its accelerator table and
// then the dialog keys; while a text box has the focus, what types a character skips the
// accelerators), and when the queue empties OnIdle runs. EndDialog(code) ends the loop
// and DoModal returns the code. A WM_QUIT seen by the loop ends it too (DoModal returns
// kEndedByQuit) and is posted again afterwards, so that the loop that runs the dialog sees it.
#pragma once

#include "ui/window.h"

namespace ui {

class CDialog : public CWindow {
public:
    static constexpr int kEndedByQuit = -1;
    static constexpr int kNotCreated = -2;

    // Runs the dialog of template `template_id` modally; the code EndDialog was given.
    int DoModal(HWND owner, UINT template_id);
    // Creates the dialog of template `template_id` as a child of `parent`; false when it is not made.
    bool CreateChild(HWND parent, UINT template_id);
    // Ends a modal dialog's loop with `code` (the window is destroyed when the loop ends); a child or
    // modeless dialog is destroyed at once.
    void EndDialog(int code);
    bool IsModal() const { return m_modal; }

    // The accelerator table `id` of the module, tried first for every message of the loop.
    bool LoadAccelerators(UINT id);

    bool PreTranslateMessage(MSG& msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    // WM_INITDIALOG: true lets the dialog manager set the focus.
    virtual bool OnInitDialog() { return true; }
    // A WM_COMMAND that no child took: true when handled. The base ends with IDOK and IDCANCEL.
    virtual bool OnCommand(UINT id, UINT code, HWND control);
    // The queue is empty; `count` counts the calls since the last message. True asks for another call
    // before the loop waits.
    virtual bool OnIdle(long count);

private:
    bool RunModalLoop();
    bool ProcessMessage(MSG& msg);

    HACCEL m_accelerators = nullptr;  // the module's own, freed with it
    bool m_modal = false;
    bool m_ending = false;
    int m_result = 0;
};

}  // namespace ui
