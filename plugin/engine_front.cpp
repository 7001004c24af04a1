#include "plugin/engine_front.h"

#include <algorithm>
#include <thread>

#include "engine/graph.h"

namespace {

bool Bindable(const CImageBuffer* image) {
    if (!image || !image->IsAllocated()) return false;
    const CPixelFormat format(image->GetFormat());
    return !format.IsIndexed() && format.Is8BitChannels();
}

}  // namespace

int32_t EngineResultCode(int engineResult) {
    if (engineResult == RG_OK) return 0;
    return engineResult == RG_ERR_MEMORY ? kEngineOutOfMemory : kEngineFailed;
}

bool BindEngineRows(const CImageBuffer& image, EngineRows& rows) {
    rows = {};
    if (!Bindable(&image)) return false;
    const int32_t format = rg_format_from_bpp(image.GetBitsPerPixel());
    if (format == RG_FORMAT_UNKNOWN) return false;
    rows.table.resize(std::size_t(image.GetHeight()));
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        if (image.GetRowAddress(y, &rows.table[std::size_t(y)]).GetCode() != 0) return rows = {}, false;
    rows.image = rg_image{nullptr, rows.table.data(), image.GetWidth(), image.GetHeight(), format, 0};
    return true;
}

CEngineFront::CEngineFront(CImageBuffer* destination, const CImageBuffer* source, CProgress* progress)
    : sourceImage_(Bindable(source) ? source : nullptr),
      destinationImage_(Bindable(destination) ? destination : nullptr) {
    if (progress) progress_ = std::make_unique<CProgress>(progress);
}

CEngineFront::CEngineFront(const rg_image& destination, const rg_image& source, CProgress* progress)
    : bound_(true) {
    source_.image = source;
    destination_.image = destination;
    if (progress) progress_ = std::make_unique<CProgress>(progress);
}

void CEngineFront::SetRowCallback(EngineRowCallback callback, void* context) {
    rowCallback_ = callback;
    rowContext_ = context;
}

uint8_t* CEngineFront::GetRowAddress(const rg_image& rows, int32_t y) {
    if (y < 0 || y >= rows.height) return nullptr;
    if (rows.rows) return rows.rows[y];
    if (!rows.pixels) return nullptr;
    return rows.pixels + std::size_t(y) * rg_image_stride(rows.width, rows.format);
}

bool CEngineFront::PrepareRows() {
    if (bound_) return (source_.image.rows || source_.image.pixels) &&
                       (destination_.image.rows || destination_.image.pixels);
    if (!sourceImage_ || !BindEngineRows(*sourceImage_, source_)) return false;
    const rg_image& s = source_.image;
    if (destinationImage_) {
        if (destinationImage_->GetWidth() != s.width || destinationImage_->GetHeight() != s.height ||
            destinationImage_->GetFormat() != sourceImage_->GetFormat() ||
            !BindEngineRows(*destinationImage_, destination_))
            return false;
    } else {
        // Without a destination every row lands in one line that the row callback reads.
        scratch_.assign(rg_image_stride(s.width, s.format) + 4, 0);
        destination_.table.assign(std::size_t(s.height), scratch_.data());
        destination_.image = rg_image{nullptr, destination_.table.data(), s.width, s.height, s.format, 0};
    }
    bound_ = true;
    return true;
}

int CEngineFront::OnRow(void* argument, int row) {
    auto* front = static_cast<CEngineFront*>(argument);
    if (!front) return 0;
    if (front->progress_ && front->progress_->Step(1) != 0) return 0;
    if (front->rowCallback_) return front->rowCallback_(front->destination_.image, row, front->rowContext_) ? 1 : 0;
    return 1;
}

int32_t CEngineFront::Run(int32_t kind, int32_t split, const rg_params& params, int32_t threads) {
    if (!PrepareRows()) return kEngineNoRows;
    if (progress_) progress_->SetStepCount(source_.image.height);
    rg_apply_args args{};
    args.destination = destination_.image;
    args.source = source_.image;
    args.params = params;
    args.params.source_format = source_.image.format;
    args.kind = kind;
    args.split = split;
    args.progress = &CEngineFront::OnRow;
    args.progress_argument = this;
    args.threads = threads;
    return EngineResultCode(rg_apply(&args));
}

int32_t CEngineFront::RunNoiseEstimates(int32_t n) {
    rg_params params = rg_params_default();
    params.window = 2 * n + 1;
    params.edge_mode = RG_EDGE_CLAMP;
    // One thread: the row callback reads each row from the one scratch line as it is written.
    return Run(RG_KIND_NOISE_ESTIMATES, 1, params, 1);
}

int32_t CEngineFront::RunDenoise(const nr_params* nr) {
    rg_params params = rg_params_default();
    params.edge_mode = RG_EDGE_CLAMP;
    params.luma_chroma = 1;
    params.user = nr;
    // The engine splits the image into tiles over every processor and gives the same bytes.
    return Run(RG_KIND_MULTICHANNEL, 0, params, int32_t(std::max(1u, std::thread::hardware_concurrency())));
}
