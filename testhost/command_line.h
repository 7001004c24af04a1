// The test host's command line: the options in one table (name, what follows, range, what it sets),
// read into Arguments. Numbers are whole and within their option's range, or the line is refused
// with a message that names the range; --sharpen and --soften exclude each other. Paths stay as
// they were typed, so that messages name them that way.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testhost/dialog/pattern_popup_check.h"
#include "testhost/filter_host.h"

// When the filter's dialog is answered in a run: as it opens, before its first preview starts (as
// Enter pressed at once), after its first preview has ended, or after its first preview was
// stopped with Cancel as it started.
enum class EAnswerWhen { kOpen, kPreview, kStopped };

struct Arguments {
    std::filesystem::path in, out, mask, module, expect;
    ScriptValues settings;  // the filter's six settings, those not given at their defaults
    std::string keys = "SBAMRC";
    int runs = 1;
    int cycles = 0;
    bool replay = false;
    bool printRecorded = false;
    bool passThrough = false;
    bool memory = false;
    // Every dialog's pictures are checked to be freed when it ends, and the runs go on after a
    // dialog ended with Cancel; the GDI objects of the process are counted after each run.
    bool checkGdi = false;
    int answer = 0;  // IDOK or IDCANCEL: how the filter's dialog is ended; 0 leaves it to a person
    // When each run's dialog is answered, in turn; the last one for the runs after it. Empty: at once.
    std::vector<EAnswerWhen> answerWhen;
    bool sameInput = false;  // every run filters the input as read, not the result of the run before
    int maxHeld = -1;        // percent of the image's bytes the module may hold after its runs; -1: any
    bool answerAfterMessage = false;  // the answer waits until the filter has shown a message box
    // The settings are typed into the dialog (which opens with other values) before it is answered;
    // with waitPreview the answer waits for the preview of what was typed.
    bool typeSettings = false;
    bool waitPreview = false;
    bool resizePattern = false;  // the pattern is resized in the dialog before it is answered
    bool movePattern = false;    // the pattern is moved in its location popup before it is answered
    // The pattern's location popup opened with a quick click and closed one way, before the answer.
    EPatternPopupCheck patternPopup = EPatternPopupCheck::kNone;
    // Screenshots of the dialog are written here before it is answered (see dialog_shots.h).
    std::filesystem::path shoot;
    // Previews of the dialog timed and printed (preview_timing.h); the timing answers the dialog.
    int timePreviews = 0;
    HostOptions host;
};

// Reads the arguments after the program's name. False with a message for the user when the line
// cannot be used.
bool ParseCommandLine(const std::vector<std::wstring>& arguments, Arguments& a, std::string& error);

// "usage: testhost IN OUT [options]" and a line for every option, with its range and default.
std::string Usage();

// Text typed on the command line as UTF-8, for messages.
std::string Utf8(const std::wstring& text);
