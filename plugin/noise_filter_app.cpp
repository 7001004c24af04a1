#include "plugin/noise_filter_app.h"

#include <cstdlib>
#include <limits>
#include <vector>

#include "drawing/context/draw_context.h"
#include "framework/host/descriptors.h"
#include "framework/host/image_copy.h"
#include "imagecore/memory/memory_manager.h"
#include "plugin/run_threads.h"

namespace {

CFilterRecord RecordOf(const ParameterBlock& block) { return CFilterRecord(block.record); }

// Tests make memory run out without images of hundreds of megabytes: this variable, a number of
// kilobytes, limits what the image core's blocks may hold together (CMemoryManager::SetByteLimit).
constexpr const char* kTestMemoryLimitVariable = "VELMORA_TEST_MEMORY_LIMIT_KB";

void ApplyTestMemoryLimit() {
    const char* text = std::getenv(kTestMemoryLimitVariable);
    if (!text || !*text) return;
    char* end = nullptr;
    const unsigned long long kilobytes = std::strtoull(text, &end, 10);
    if (end && *end == 0 && kilobytes > 0 && kilobytes < std::numeric_limits<std::size_t>::max() / 1024)
        CMemoryManager::Instance().SetByteLimit(std::size_t(kilobytes) * 1024);
}

}  // namespace

bool ReadScriptParams(ParameterBlock& block, ScriptParams& staged) {
    const CFilterRecord record = RecordOf(block);
    PIDescriptorParameters* descriptors = record.Descriptors();
    if (!HostDescriptorSuitesAvailable(descriptors)) return true;
    std::vector<DescriptorKey> keys;
    for (const FilterSetting& setting : kFilterSettings) keys.push_back(DescriptorKeyOf(setting.id));
    const int16_t error = ReadDescriptor(
        descriptors, record.Handles(), keys,
        [&](DescriptorKey key, ReadDescriptorProcs& procs, DescriptorToken token) {
            staged.present = true;
            for (const FilterSetting& setting : kFilterSettings) {
                if (DescriptorKeyOf(setting.id) != key) continue;
                int32_t& into = staged.settings.*setting.field;
                if (setting.kind == keSettingBoolean) {
                    uint8_t value = into ? 1 : 0;
                    if (procs.getBooleanProc(token, &value) == keHostNoError) into = value != 0 ? 1 : 0;
                } else {
                    int32_t value = into;
                    if (procs.getIntegerProc(token, &value) == keHostNoError) into = value;
                }
            }
        });
    if (error != keHostNoError && block.result) *block.result = error;
    return HostWantsDialog(descriptors);
}

void WriteScriptParams(ParameterBlock& block, const ScriptParams& staged) {
    const CFilterRecord record = RecordOf(block);
    PIDescriptorParameters* descriptors = record.Descriptors();
    if (!HostDescriptorSuitesAvailable(descriptors)) return;
    WriteDescriptor(descriptors, record.Handles(), [&](WriteDescriptorProcs& procs, DescriptorToken token) {
        for (const FilterSetting& setting : kFilterSettings) {
            const int32_t value = staged.settings.*setting.field;
            if (setting.kind == keSettingBoolean)
                procs.putBooleanProc(token, DescriptorKeyOf(setting.id), value ? 1 : 0);
            else
                procs.putIntegerProc(token, DescriptorKeyOf(setting.id), value);
        }
    });
}

CNoiseFilterApp::CNoiseFilterApp(IRegistryStore& registry, MessageBoxSink messages)
    : registry_(registry), messages_(std::move(messages)) {}

bool CNoiseFilterApp::InitInstance() {
    // The image core's start-up sets up the drawing engine's tables through these hooks.
    InstallDrawingEngineHooks();
    ApplyTestMemoryLimit();
    if (!CPluginApp::InitInstance()) return false;
    command_ = CreateCommand(registry_);
    return command_ != nullptr;
}

std::unique_ptr<CNoiseFilterCommand> CNoiseFilterApp::CreateCommand(IRegistryStore& registry) {
    return std::make_unique<CNoiseFilterCommand>(registry);
}

void CNoiseFilterApp::StageFromParameters() {
    staged_.settings = ReadFilterSettings(command_->Parameters());
}

void CNoiseFilterApp::ApplyStaged() { WriteFilterSettings(command_->Parameters(), staged_.settings); }

int16_t CNoiseFilterApp::Prepare(void* record, intptr_t* data) {
    ParameterBlock* block =
        LockParameterBlock(&blockResult_, record, CFilterRecord(record).Handles(), data, nullptr);
    if (!block) return keHostNoError;
    // Keys the host does not hold keep the values the parameters have now.
    StageFromParameters();
    showDialog_ = ReadScriptParams(*block, staged_);
    if (staged_.present) {
        ApplyStaged();
        command_->SaveParameters();
    }
    return blockResult_;
}

int16_t CNoiseFilterApp::Continue(void* record, intptr_t* data) {
    CRunThreads threads;
    runThreads_ = &threads;
    struct Forget {
        CRunThreads*& threads;
        ~Forget() { threads = nullptr; }
    } forget{runThreads_};
    return CPluginApp::Continue(record, data);
}

void CNoiseFilterApp::WrittenBack() {
    if (runThreads_) runThreads_->Retire();
}

int16_t CNoiseFilterApp::Finish(void* record, intptr_t* data) {
    ParameterBlock* block =
        LockParameterBlock(&blockResult_, record, CFilterRecord(record).Handles(), data, nullptr);
    if (!block) return keHostNoError;
    command_->LoadParameters();
    StageFromParameters();
    WriteScriptParams(*block, staged_);
    return keHostNoError;
}

bool CNoiseFilterApp::CheckMode(void* record, void*) {
    const int16_t mode = CFilterRecord(record).ImageMode();
    if (mode == keModeGrey || mode == keModeRGB || mode == keModeGrey16 || mode == keModeRGB48) return true;
    if (messages_) messages_(kBadModeText, kBadModeCaption);
    return false;
}

bool CNoiseFilterApp::Run() {
    runFailure_ = 0;
    if (showDialog_) return dialogRunner_ && dialogRunner_(*this);
    return RunWithoutDialog();
}

void CNoiseFilterApp::KeepSettings() {
    command_->SaveParameters();
    command_->SaveIfChanged();
}

CPluginApp::EHostRowsRun CNoiseFilterApp::RunOnHostRows(const HostRows& rows) {
    if (showDialog_) return EHostRowsRun::NotTaken;
    const int32_t format = rows.planes == 1 ? RG_FMT_GREY : RG_FMT_RGB;
    std::vector<uint8_t*> in(std::size_t(rows.height)), out(std::size_t(rows.height));
    for (int32_t y = 0; y < rows.height; ++y) {
        // The engine only reads its source rows.
        in[std::size_t(y)] = const_cast<uint8_t*>(rows.in + std::ptrdiff_t(y) * rows.inRowBytes);
        out[std::size_t(y)] = rows.out + std::ptrdiff_t(y) * rows.outRowBytes;
    }
    const rg_image source{nullptr, in.data(), rows.width, rows.height, format, 0};
    const rg_image destination{nullptr, out.data(), rows.width, rows.height, format, 0};
    const int32_t code = command_->ExecuteOnRows(source, destination);
    runFailure_ = code;
    KeepSettings();
    return code == 0 ? EHostRowsRun::Written : EHostRowsRun::Failed;
}

bool CNoiseFilterApp::RunWithoutDialog() {
    CHostImageSet& set = ImageSet();
    CImageBuffer& working = *set.GetWorkingImage();
    CImageBuffer& mask = *set.GetMaskImage();
    CImageBuffer result;
    CopyImageDeep(working, result);
    CCommandRequest request;
    request.source = &working;
    request.result = &result;
    request.mask = &mask;
    const int32_t code = command_->RunExecute(request);
    runFailure_ = code;
    KeepSettings();
    // The host keeps its image when the engine failed.
    if (code != 0) return false;
    if (result.IsAllocated() && mask.IsAllocated() && working.IsAllocated()) {
        MergeResultUnderMask(working, result, mask);
    }
    // The result becomes the working image: its storage moves, nothing is copied, and the
    // original keeps the pixels as read.
    if (result.IsAllocated()) set.ReplaceWorkingImage(result);
    return true;
}
