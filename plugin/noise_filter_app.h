// The filter's face towards the host: the application object behind ENTRYPOINT, the image-mode
// check, the run without the dialog, and the six user settings exchanged with the host's scripting
// descriptor (read in Prepare, written in Finish). The registry and the message box come in through
// the constructor, so that tests give their own. Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "framework/host/host_memory.h"
#include "framework/host/plugin_app.h"
#include "framework/parameters/registry.h"
#include "plugin/filter_settings.h"
#include "plugin/noise_filter_command.h"

// The six user settings as they travel through the descriptor: seven 32-bit slots, the present
// flag first, then the settings record.
struct ScriptParams {
    bool present = false;  // the host has given at least one key since the module was loaded
    FilterSettings settings;
};
static_assert(offsetof(ScriptParams, settings) == 4 && sizeof(ScriptParams) == 7 * 4);

constexpr DescriptorKey DescriptorKeyOf(ENoiseParameter id) { return FourCharCode(FilterSettingOf(id).key); }

inline constexpr DescriptorKey kKeyStrength = DescriptorKeyOf(keParamStrength);
inline constexpr DescriptorKey kKeyBlending = DescriptorKeyOf(keParamBlending);
inline constexpr DescriptorKey kKeyAdjustFineDetails = DescriptorKeyOf(keParamAdjustFineDetails);
inline constexpr DescriptorKey kKeyFineDetailsMode = DescriptorKeyOf(keParamFineDetailsMode);
inline constexpr DescriptorKey kKeyRemoveImpulseNoise = DescriptorKeyOf(keParamRemoveImpulseNoise);
inline constexpr DescriptorKey kKeySpeckleSize = DescriptorKeyOf(keParamSpeckleSize);

inline constexpr std::string_view kBadModeText =
    "Image has a non-supported format.\nProgram requires RGB and GreyScale image with or without "
    "transparency (8 or 16 bit\\chanel).";
inline constexpr std::string_view kBadModeCaption = "Image has a non-supported format !";

// Shows an ownerless message box with an OK button.
using MessageBoxSink = std::function<void(std::string_view text, std::string_view caption)>;

// Reads the keys the host holds into `staged`; a key the host cannot deliver keeps its staged
// value. Gives true when the dialog is to be shown. A close error goes into the block's result word.
bool ReadScriptParams(ParameterBlock& block, ScriptParams& staged);
// Writes all six settings when the host can take them.
void WriteScriptParams(ParameterBlock& block, const ScriptParams& staged);

class CNoiseFilterApp;
class CRunThreads;
// The run with the dialog: true when it ended with OK and the working image holds the result.
using DialogRunner = std::function<bool(CNoiseFilterApp& app)>;

class CNoiseFilterApp : public CPluginApp {
public:
    CNoiseFilterApp(IRegistryStore& registry, MessageBoxSink messages);

    // Without a runner (where no window can be made) the run with the dialog answers -128.
    void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }

    int16_t Prepare(void* record, intptr_t* data) override;
    // The whole run on threads started once for it (plugin/run_threads.h), all gone on return.
    int16_t Continue(void* record, intptr_t* data) override;
    // The run's threads begin to end while the images are freed.
    void WrittenBack() override;
    int16_t Finish(void* record, intptr_t* data) override;
    bool CheckMode(void* record, void* platformData) override;
    bool Run() override;
    // Without the dialog the engine reads the host's input rows and writes its output rows.
    EHostRowsRun RunOnHostRows(const HostRows& rows) override;
    // A failed run answers by its cause: -108 when memory ran out, else -128.
    int16_t FailedRunAnswer() override { return HostAnswerForFailure(runFailure_); }
    // Why the run under way failed, as the command's code (102 when memory ran out); the dialog's
    // road tells it here. Each run starts with none.
    void NoteRunFailure(int32_t code) { runFailure_ = code; }

    CNoiseFilterCommand* Command() { return command_.get(); }
    bool ShowsDialog() const { return showDialog_; }
    const ScriptParams& Staged() const { return staged_; }

    // The six user settings, from and into the command's parameters.
    void StageFromParameters();
    void ApplyStaged();

protected:
    bool InitInstance() override;
    // Makes the command on the first host call; a test gives one whose Execute fails.
    virtual std::unique_ptr<CNoiseFilterCommand> CreateCommand(IRegistryStore& registry);

private:
    bool RunWithoutDialog();
    // Keeps the settings a run without the dialog was given.
    void KeepSettings();

    IRegistryStore& registry_;
    MessageBoxSink messages_;
    DialogRunner dialogRunner_;
    bool showDialog_ = true;
    CRunThreads* runThreads_ = nullptr;  // the threads of the Continue under way
    std::unique_ptr<CNoiseFilterCommand> command_;
    ScriptParams staged_;
    int16_t blockResult_ = 0;
    int32_t runFailure_ = 0;
};
