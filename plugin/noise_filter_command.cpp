#include "plugin/noise_filter_command.h"

#include "framework/host/image_copy.h"
#include "framework/parameters/typed_parameters.h"
#include "imagecore/copy/copy_pixels.h"
#include "plugin/engine_front.h"
#include "plugin/parameters/noise_profile_parameter.h"
#include "plugin/parameters/row_iterator_parameter.h"
#include "plugin/run_threads.h"

namespace {

constexpr int32_t kLevels = 3;

}  // namespace

CNoiseFilterCommand::CNoiseFilterCommand(IRegistryStore& registry) : registry_(registry) {
    parameters_.SetName(GetName());
    InitParameters();
    LoadParameters();  // a first run finds no key and keeps the defaults
}

void CNoiseFilterCommand::InitParameters() {
    parameters_.Add<CNoiseProfileParameter>(keParamNoiseProfile, "NoiseProfile");
    parameters_.Add<CRowIteratorParameter>(keParamNoiseSample, "NoiseSampleIterator");
    AddFilterSettings(parameters_);
}

void CNoiseFilterCommand::SaveIfChanged() {
    if (!changed_) return;
    SaveParameters();
    changed_ = false;
}

int32_t CNoiseFilterCommand::Execute(CCommandRequest& request) {
    if (!request.source || !request.result) return kEngineNoRows;
    CProgress progress(request.progress);
    CEngineFront front(request.result, request.source, &progress);
    // The write-back of a run without the dialog follows on the same threads.
    const int32_t code = Denoise(front, false);
    if (code != 0) {
        if (request.result->IsAllocated() && request.source->IsAllocated())
            CopyPixels(*request.result, *request.source);  // in place: views of the result stay views
        else
            CopyImageDeep(*request.source, *request.result);
        changed_ = false;
    }
    return code;
}

int32_t CNoiseFilterCommand::ExecuteOnRows(const rg_image& source, const rg_image& destination) {
    if (source.width != destination.width || source.height != destination.height ||
        source.format != destination.format)
        return kEngineNoRows;
    CProgress progress(nullptr);
    CEngineFront front(destination, source, &progress);
    const int32_t code = Denoise(front, true);
    if (code != 0) changed_ = false;
    return code;
}

int32_t CNoiseFilterCommand::Denoise(CEngineFront& front, bool lastStage) {
    if (!front.PrepareRows()) return kEngineNoRows;
    const rg_image& source = front.SourceRows();
    // A run from the dialog is on a worker thread of its own, with no threads of a run there yet.
    CRunThreads threads;

    noise_profile profile{};
    profile.mean_level = RG_PROFILE_EMPTY;
    if (auto* stored = dynamic_cast<CNoiseProfileParameter*>(parameters_.GetParameter(keParamNoiseProfile)))
        stored->GetData(&profile);
    if (profile.mean_level == RG_PROFILE_EMPTY) {
        const rg_rect pattern = ::GetDefaultPatternRect(source, kDefaultPatternSide, kDefaultPatternSide);
        if (ProfilePtr measured{rg_profile_estimate(&source, &pattern)}) profile = *measured;
    }

    nr_params params{};
    params.levels = kLevels;
    SetEngineSettings(ReadFilterSettings(parameters_), params);
    params.profile = &profile;
    // Threads that are done with the graph end while the others finish it.
    if (lastStage || threads.OwnsThreads()) threads.EndWithNextStage();
    return front.RunDenoise(&params);
}

IntRect CNoiseFilterCommand::GetDefaultPatternRect(const CImageBuffer& image, int32_t w, int32_t h) {
    EngineRows rows;
    if (!BindEngineRows(image, rows)) return {};
    const rg_rect r = ::GetDefaultPatternRect(rows.image, w, h);
    return {r.left, r.top, r.right, r.bottom};
}

rg_point CNoiseFilterCommand::FindNoiseSamplePoint(const CImageBuffer& image, int32_t n) {
    EngineRows rows;
    if (!BindEngineRows(image, rows)) return {n / 2, n / 2};
    return ::FindNoiseSamplePoint(rows.image, n);
}

int CNoiseFilterCommand::TrackNoiseMinimum(const rg_image& rows, int32_t y) { return ::TrackNoiseMinimum(rows, y); }

ProfilePtr CNoiseFilterCommand::BuildNoiseProfile(const CImageBuffer& image, const IntRect& rect) {
    EngineRows rows;
    if (!BindEngineRows(image, rows)) return nullptr;
    const rg_rect r{rect.left, rect.top, rect.right, rect.bottom};
    return ProfilePtr(rg_profile_estimate(&rows.image, &r));
}
