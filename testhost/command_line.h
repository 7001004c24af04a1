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
    int answer = 0;  // IDOK or IDCANCEL: how the filter's dialog is ended; 0 leaves it to a person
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
