#include "testhost/command_line.h"

#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include "plugin/filter_settings.h"

namespace {

constexpr uint32_t Key(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

constexpr uint32_t KeyOf(ENoiseParameter id) { return Key(FilterSettingOf(id).key); }
constexpr int MinimumOf(ENoiseParameter id) { return FilterSettingOf(id).minimum; }
constexpr int MaximumOf(ENoiseParameter id) { return FilterSettingOf(id).maximum; }
// "MIN to MAX" of a setting, for the usage text.
std::string RangeOf(ENoiseParameter id) {
    return std::to_string(MinimumOf(id)) + " to " + std::to_string(MaximumOf(id));
}
std::string RangeAndDefaultOf(ENoiseParameter id) {
    return RangeOf(id) + " (default " + std::to_string(FilterSettingOf(id).defaultValue) + ")";
}

enum class Takes { kNothing, kNumber, kPath, kText };

struct OptionValue {
    int number = 0;
    std::wstring text;
};

// What the options of one line asked for that only the whole line can settle.
struct Seen {
    bool sharpen = false, soften = false;
    std::wstring answer;
    std::wstring answerWhen;
    std::wstring patternPopup;
};

struct Option {
    const wchar_t* name;
    Takes takes;
    int minimum, maximum;  // a number's range, both ends included
    std::string help;      // the value it takes and what it does, for the usage text
    void (*apply)(Arguments&, Seen&, const OptionValue&);
};

constexpr int kCountLimit = 1000000;

// One line per option; a new option is one more line.
const Option kOptions[] = {
    {L"--strength", Takes::kNumber, MinimumOf(keParamStrength), MaximumOf(keParamStrength),
     "N  noise suppression, " + RangeAndDefaultOf(keParamStrength),
     [](Arguments& a, Seen&, const OptionValue& v) { a.settings[KeyOf(keParamStrength)].value = v.number; }},
    {L"--blending", Takes::kNumber, MinimumOf(keParamBlending), MaximumOf(keParamBlending),
     "N  share of the computed change that reaches the result, " + RangeAndDefaultOf(keParamBlending),
     [](Arguments& a, Seen&, const OptionValue& v) { a.settings[KeyOf(keParamBlending)].value = v.number; }},
    {L"--sharpen", Takes::kNothing, 0, 0, "   sharpen fine detail (default: fine detail left alone)",
     [](Arguments&, Seen& seen, const OptionValue&) { seen.sharpen = true; }},
    {L"--soften", Takes::kNothing, 0, 0, "   soften fine detail; not with --sharpen",
     [](Arguments&, Seen& seen, const OptionValue&) { seen.soften = true; }},
    {L"--speckles", Takes::kNumber, MinimumOf(keParamSpeckleSize), MaximumOf(keParamSpeckleSize),
     "N  remove impulse noise (speckles) of size N, " + RangeOf(keParamSpeckleSize) + " (default: not removed)",
     [](Arguments& a, Seen&, const OptionValue& v) {
         a.settings[KeyOf(keParamRemoveImpulseNoise)].value = 1;
         a.settings[KeyOf(keParamSpeckleSize)].value = v.number;
     }},
    {L"--mask", Takes::kPath, 0, 0, "FILE  a grey image of the same size: the selection (default: all)",
     [](Arguments& a, Seen&, const OptionValue& v) { a.mask = v.text; }},
    {L"--module", Takes::kPath, 0, 0, "FILE  the filter module (default: Velmora.8bf beside the host)",
     [](Arguments& a, Seen&, const OptionValue& v) { a.module = v.text; }},
    {L"--expect", Takes::kPath, 0, 0, "FILE  exit 4 when the result differs from this image",
     [](Arguments& a, Seen&, const OptionValue& v) { a.expect = v.text; }},
    {L"--runs", Takes::kNumber, 1, kCountLimit, "N  filter N times in one load (default 1)",
     [](Arguments& a, Seen&, const OptionValue& v) { a.runs = v.number; }},
    {L"--replay", Takes::kNothing, 0, 0, "   each further run replays what the last one recorded",
     [](Arguments& a, Seen&, const OptionValue&) { a.replay = true; }},
    {L"--keys", Takes::kText, 0, 0, "S,B,A,M,R,C  the settings offered to the filter (default all six)",
     [](Arguments& a, Seen&, const OptionValue& v) { a.keys = Utf8(v.text); }},
    {L"--floating", Takes::kNothing, 0, 0, "   the image is a floating selection",
     [](Arguments& a, Seen&, const OptionValue&) { a.host.floating = true; }},
    {L"--dialog", Takes::kNothing, 0, 0, "   ask the filter for its dialog",
     [](Arguments& a, Seen&, const OptionValue&) { a.host.playInfo = 1; }},
    {L"--no-descriptors", Takes::kNothing, 0, 0, "   a host without scripting descriptors (it gets the dialog)",
     [](Arguments& a, Seen&, const OptionValue&) { a.host.descriptors = false; }},
    {L"--answer", Takes::kText, 0, 0, "ok|cancel  end the filter's dialog with OK or Cancel (default: a person does)",
     [](Arguments&, Seen& seen, const OptionValue& v) { seen.answer = v.text; }},
    {L"--answer-when", Takes::kText, 0, 0,
     "open|preview|stopped,...  when each run's dialog is answered: as it opens, after its first preview, or "
     "after its first preview was stopped with Cancel; the last for the runs after (default: once OK is seen)",
     [](Arguments&, Seen& seen, const OptionValue& v) { seen.answerWhen = v.text; }},
    {L"--same-input", Takes::kNothing, 0, 0, "   every run filters the input as read (default: the result of the run before)",
     [](Arguments& a, Seen&, const OptionValue&) { a.sameInput = true; }},
    {L"--max-held", Takes::kNumber, 0, 1000,
     "N  exit 7 when the module holds more than N % of the image's bytes once its runs have ended",
     [](Arguments& a, Seen&, const OptionValue& v) { a.maxHeld = v.number; }},
    {L"--answer-after-message", Takes::kNothing, 0, 0,
     "   with --answer, answer the dialog only once the filter has shown a message box in it",
     [](Arguments& a, Seen&, const OptionValue&) { a.answerAfterMessage = true; }},
    {L"--type-settings", Takes::kNothing, 0, 0, "   the dialog opens with other settings and the host types these in",
     [](Arguments& a, Seen&, const OptionValue&) { a.typeSettings = true; }},
    {L"--wait-preview", Takes::kNothing, 0, 0, "   with --type-settings, answer only after the preview of them",
     [](Arguments& a, Seen&, const OptionValue&) { a.waitPreview = true; }},
    {L"--resize-pattern", Takes::kNothing, 0, 0, "   resize the noise pattern in the dialog before answering it",
     [](Arguments& a, Seen&, const OptionValue&) { a.resizePattern = true; }},
    {L"--move-pattern", Takes::kNothing, 0, 0, "   move the noise pattern to the image's corner in the dialog first",
     [](Arguments& a, Seen&, const OptionValue&) { a.movePattern = true; }},
    {L"--pattern-popup", Takes::kText, 0, 0,
     "outside|escape|inside|marker  open the pattern's popup with a quick click, then close it so, first",
     [](Arguments&, Seen& seen, const OptionValue& v) { seen.patternPopup = v.text; }},
    {L"--shoot", Takes::kPath, 0, 0, "FOLDER  write screenshots of the dialog there before answering it",
     [](Arguments& a, Seen&, const OptionValue& v) { a.shoot = v.text; }},
    {L"--time-previews", Takes::kNumber, 1, 100,
     "N  open the dialog, time N previews of an 800 x 600 view at 100 % to the painted view, then press OK",
     [](Arguments& a, Seen&, const OptionValue& v) {
         a.timePreviews = v.number;
         a.host.playInfo = 1;
     }},
    {L"--mode", Takes::kNumber, 0, 32767, "N  the image mode the host states (default: from the image)",
     [](Arguments& a, Seen&, const OptionValue& v) { a.host.imageMode = int16_t(v.number); }},
    {L"--flat-alpha", Takes::kNothing, 0, 0, "   alpha planes without layer transparency",
     [](Arguments& a, Seen&, const OptionValue&) { a.host.flatAlpha = true; }},
    {L"--row-padding", Takes::kNumber, 0, kCountLimit, "N  bytes after every host row (default 0)",
     [](Arguments& a, Seen&, const OptionValue& v) { a.host.rowPadding = v.number; }},
    {L"--print-recorded", Takes::kNothing, 0, 0, "   print the settings the filter recorded",
     [](Arguments& a, Seen&, const OptionValue&) { a.printRecorded = true; }},
    {L"--passthrough", Takes::kNothing, 0, 0, "   run the host's own copying filter instead",
     [](Arguments& a, Seen&, const OptionValue&) { a.passThrough = true; }},
    {L"--memory", Takes::kNothing, 0, 0, "   print the filter's peak memory beyond the host's planes",
     [](Arguments& a, Seen&, const OptionValue&) { a.memory = true; }},
    {L"--check-gdi", Takes::kNothing, 0, 0,
     "   with --runs, go on after Cancel and check that no dialog leaves a GDI object (exit 5)",
     [](Arguments& a, Seen&, const OptionValue&) { a.checkGdi = true; }},
    {L"--cycles", Takes::kNumber, 1, kCountLimit, "N  load, run and unload N times and check what is left",
     [](Arguments& a, Seen&, const OptionValue& v) { a.cycles = v.number; }},
};

const Option* Find(const std::wstring& name) {
    for (const Option& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

std::string Range(const Option& option) {
    return "a whole number from " + std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
}

// A whole number in decimal, with an optional sign, and nothing else.
bool ParseWhole(const std::wstring& text, long& value) {
    if (text.empty() || !(std::iswdigit(text[0]) || text[0] == L'-' || text[0] == L'+')) return false;
    wchar_t* end = nullptr;
    errno = 0;
    value = std::wcstol(text.c_str(), &end, 10);
    return errno == 0 && end && *end == 0 && end != text.c_str();
}

}  // namespace

std::string Utf8(const std::wstring& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint32_t c = uint32_t(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Usage() {
    std::string text = "usage: testhost IN OUT [options]\n"
                       "  IN and OUT: PNG (8- or 16-bit grey, grey-alpha, RGB, RGBA) or binary 8-bit PGM/PPM\n";
    for (const Option& option : kOptions) text += "  " + Utf8(option.name) + " " + option.help + "\n";
    return text;
}

bool ParseCommandLine(const std::vector<std::wstring>& arguments, Arguments& a, std::string& error) {
    a.settings.clear();
    for (const FilterSetting& setting : kFilterSettings)
        a.settings[Key(setting.key)] = {setting.kind == keSettingBoolean, setting.defaultValue};
    Seen seen;
    std::vector<std::wstring> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& arg = arguments[i];
        const Option* option = Find(arg);
        if (!option) {
            if (arg.size() > 1 && arg[0] == L'-' && !std::iswdigit(arg[1])) {
                error = "unknown option " + Utf8(arg) + "\n" + Usage();
                return false;
            }
            positional.push_back(arg);
            continue;
        }
        OptionValue value;
        if (option->takes != Takes::kNothing) {
            if (i + 1 >= arguments.size()) {
                const char* what = option->takes == Takes::kNumber ? nullptr
                                   : option->takes == Takes::kPath ? "a file"
                                                                   : "a list";
                error = Utf8(arg) + " needs " + (what ? what : Range(*option));
                return false;
            }
            value.text = arguments[++i];
        }
        if (option->takes == Takes::kNumber) {
            long number = 0;
            if (!ParseWhole(value.text, number) || number < option->minimum || number > option->maximum) {
                error = Utf8(arg) + " takes " + Range(*option) + ", not " + Utf8(value.text);
                return false;
            }
            value.number = int(number);
        }
        option->apply(a, seen, value);
    }
    if (seen.sharpen && seen.soften) {
        error = "--sharpen and --soften cannot be given together: choose one";
        return false;
    }
    if (!seen.answer.empty()) {
        if (seen.answer != L"ok" && seen.answer != L"cancel") {
            error = "--answer takes ok or cancel, not " + Utf8(seen.answer);
            return false;
        }
        a.answer = seen.answer == L"ok" ? IDOK : IDCANCEL;
    }
    if (!seen.answerWhen.empty()) {
        std::wstring_view rest = seen.answerWhen;
        while (true) {
            const std::size_t comma = std::min(rest.find(L','), rest.size());
            const std::wstring_view word = rest.substr(0, comma);
            if (word == L"open") a.answerWhen.push_back(EAnswerWhen::kOpen);
            else if (word == L"preview") a.answerWhen.push_back(EAnswerWhen::kPreview);
            else if (word == L"stopped") a.answerWhen.push_back(EAnswerWhen::kStopped);
            else {
                error = "--answer-when takes open, preview or stopped for each run, separated by commas, not " +
                        Utf8(seen.answerWhen);
                return false;
            }
            if (comma == rest.size()) break;
            rest.remove_prefix(comma + 1);
        }
        if (!a.answer) {
            error = "--answer-when says when --answer ends the dialog: give --answer too";
            return false;
        }
    }
    if (!seen.patternPopup.empty() && !ParsePatternPopupCheck(seen.patternPopup, a.patternPopup)) {
        error = "--pattern-popup takes outside, escape, inside or marker, not " + Utf8(seen.patternPopup);
        return false;
    }
    // The timing answers the first dialog only, and answers it itself.
    if (a.timePreviews && (a.runs > 1 || a.cycles > 0 || a.answer || a.typeSettings || a.resizePattern ||
                           a.movePattern || a.patternPopup != EPatternPopupCheck::kNone || !a.shoot.empty())) {
        error = "--time-previews times one dialog run and answers it: not with --runs, --cycles, --answer or the "
                "options that drive the dialog";
        return false;
    }
    if (seen.sharpen || seen.soften) {
        a.settings[KeyOf(keParamAdjustFineDetails)].value = 1;
        a.settings[KeyOf(keParamFineDetailsMode)].value = seen.soften ? keFineDetailsSoften : keFineDetailsSharpen;
    }
    if (positional.size() != 2) {
        error = (positional.size() < 2 ? "an input and an output file are needed\n" : "more than two files given\n") +
                Usage();
        return false;
    }
    a.in = positional[0];
    a.out = positional[1];
    // Only the keys asked for go to the filter.
    for (auto it = a.settings.begin(); it != a.settings.end();) {
        const char letter = char(it->first & 0xFF);
        it = a.keys.find(letter) == std::string::npos ? a.settings.erase(it) : std::next(it);
    }
    return true;
}
