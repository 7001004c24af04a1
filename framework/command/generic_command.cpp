#include "framework/command/generic_command.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "framework/host/image_copy.h"
#include "imagecore/copy/copy_pixels.h"

CGenericCommand::CGenericCommand() : parameters_("GenericCommand") {}

CGenericCommand::~CGenericCommand() { CancelAndWait(); }

int32_t CGenericCommand::RunExecute(CCommandRequest& request) {
    std::lock_guard serial(executeMutex_);
    return Execute(request);
}

namespace {

// The code of the failure being handled (called inside a catch block): an image-core error's own,
// memory for memory that cannot be had, and a thread that cannot be made (its stack is memory).
int32_t CaughtFailureCode() noexcept {
    try {
        throw;
    } catch (const CJException& error) {
        return error.Code() != 0 ? error.Code() : keErrAborted;
    } catch (const std::bad_alloc&) {
        return keErrOutOfMemory;
    } catch (const std::system_error&) {
        return keErrOutOfMemory;
    } catch (...) {
        return keErrAborted;
    }
}

}  // namespace

CErrorResult CGenericCommand::StartProcessing() {
    if (running_) return CErrorResult(kCommandBusy);
    WaitForWorker();  // a worker that has ended is joined, never forgotten
    cancel_ = false;
    failure_ = 0;
    progress_.SetReportCallback([this](CProgress& tracker) { return ReportProgress(tracker); });
    progress_.SetAbortCallback([this](CProgress&) { return IsCancelled() ? 1 : 0; });
    request_.progress = &progress_;

    sourceView_.Free(), resultView_.Free(), maskView_.Free(), originalView_.Free();
    const IntRect whole{0, 0, source_.GetWidth(), source_.GetHeight()};
    IntRect rect = whole;
    if (!requested_.IsEmpty() && !IntersectIntRects(rect, requested_, whole)) return CErrorResult(keErrBadArgument);
    started_ = rect;
    try {
        PrepareResult();
        BindRequest();
        StartWorkerThread(request_);
    } catch (...) {
        failure_ = CaughtFailureCode();
        // Whatever the start made goes: memory is what it most likely lacked.
        sourceView_.Free(), resultView_.Free(), maskView_.Free(), originalView_.Free();
        ReleaseResults();
        return CErrorResult(failure_);
    }
    return {};
}

void CGenericCommand::BindRequest() {
    if (requested_.IsEmpty()) {
        request_.source = &source_;
        request_.result = &result_;
        request_.mask = &mask_;
        request_.original = &original_;
    } else {
        const IntRect rect = started_;
        sourceView_.CreateView(source_, rect);
        resultView_.CreateView(result_, rect);
        request_.source = &sourceView_;
        request_.result = &resultView_;
        request_.original = nullptr;
        if (original_.IsAllocated()) {
            originalView_.CreateView(original_, rect);
            request_.original = &originalView_;
        }
        request_.mask = &mask_;
        if (mask_.IsAllocated()) {
            maskView_.CreateView(mask_, rect);
            request_.mask = &maskView_;
        }
    }
    if (current_ >= 0) results_[current_].written = started_;  // it was the source everywhere
}

namespace {

// The same pixels: while `held` holds its storage, no other image can have its first row's address.
bool SamePixels(const CImageBuffer& held, const CImageBuffer& image) {
    uint8_t *a = nullptr, *b = nullptr;
    return held.IsAllocated() && image.IsAllocated() && held.GetFormat() == image.GetFormat() &&
           held.GetAccessFormat() == image.GetAccessFormat() && held.GetChannelView() == image.GetChannelView() &&
           held.GetViewRect() == image.GetViewRect() && held.GetRowAddress(0, &a).GetCode() == 0 &&
           image.GetRowAddress(0, &b).GetCode() == 0 && a == b;
}

}  // namespace

void CGenericCommand::PrepareResult() {
    result_.Free();
    current_ = -1;
    if (!SamePixels(resultsSource_, source_)) {
        ReleaseResults();
        if (!source_.IsAllocated()) return;
        resultsSource_.ShareFrom(source_);
    }
    // The dialog shows one result while the next run writes the other.
    for (int i = 0; i < 2; ++i) {
        if (!results_[i].image.IsAllocated() || results_[i].image.IsStorageShared()) continue;
        RestoreSource(results_[i]);
        current_ = i;
        result_.ShareFrom(results_[i].image);
        return;
    }
    const int fresh = !results_[0].image.IsAllocated() ? 0 : 1;
    results_[fresh].image.Free();
    results_[fresh].written = {};
    CopyImageDeep(source_, results_[fresh].image);
    current_ = fresh;
    result_.ShareFrom(results_[fresh].image);
}

void CGenericCommand::RestoreSource(CResultBuffer& buffer) {
    if (buffer.written.IsEmpty()) return;
    CImageBuffer to, from;
    to.CreateView(buffer.image, buffer.written);
    from.CreateView(source_, buffer.written);
    if (const int32_t code = CopyPixels(to, from).GetCode()) throw CJException(code);
    buffer.written = {};
}

void CGenericCommand::ReleaseResults() {
    result_.Free();
    resultView_.Free();
    for (CResultBuffer& buffer : results_) {
        buffer.image.Free();
        buffer.written = {};
    }
    current_ = -1;
    resultsSource_.Free();
}

void CGenericCommand::ReleaseImages() {
    ReleaseResults();
    for (CImageBuffer* image : {&source_, &sourceView_, &mask_, &maskView_, &original_, &originalView_}) image->Free();
    request_.original = request_.source = request_.result = request_.mask = nullptr;
    request_.listener = nullptr;
    requested_ = {};
    processed_ = {};
    started_ = {};
}

int32_t CGenericCommand::StartWorkerThread(CCommandRequest& request) {
    if (running_) return kCommandBusy;
    WaitForWorker();
    running_ = true;
    // Numbered before the thread exists, so that no end of this run can carry an older number.
    const uint32_t run = ++run_;
    try {
        worker_ = std::thread([this, &request, run] { WorkerMain(&request, run); });
    } catch (...) {
        running_ = false;
        throw;
    }
    return 0;
}

void CGenericCommand::WaitForWorker() {
    if (worker_.joinable()) worker_.join();
}

void CGenericCommand::CancelAndWait() {
    cancel_ = true;
    WaitForWorker();
    cancel_ = false;
}

bool CGenericCommand::NeedsProcessing(const IntRect& rect) const {
    if (processed_.IsEmpty()) return true;
    const IntRect joined{std::min(processed_.left, rect.left), std::min(processed_.top, rect.top),
                         std::max(processed_.right, rect.right), std::max(processed_.bottom, rect.bottom)};
    return !(joined == processed_);
}

int CGenericCommand::ReportProgress(CProgress& progress) {
    if (request_.listener) request_.listener->OnProgress(*this, progress.Position());
    return IsCancelled() ? 1 : 0;
}

void CGenericCommand::Notify(void (IProcessListener::*event)(CGenericCommand&, uint32_t), CCommandRequest& request,
                            uint32_t run) noexcept {
    if (!request.listener) return;
    try {
        (request.listener->*event)(*this, run);
    } catch (...) {
    }
}

void CGenericCommand::WorkerMain(CCommandRequest* request, uint32_t run) noexcept {
    bool done = false;
    int32_t failure = 0;
    try {
        std::unique_lock<std::mutex> held;
        if (request->holdLock && request->lock) held = std::unique_lock(*request->lock);
        busy_ = true;
        if (const int32_t code = RunExecute(*request)) throw CJException(code);
        if (request->source && request->mask && request->result && request->source->IsAllocated() &&
            request->mask->IsAllocated()) {
            MergeResultUnderMask(*request->source, *request->result, *request->mask);
        }
        done = true;
    } catch (...) {
        failure = CaughtFailureCode();
        try {
            if (result_.IsAllocated() && current_ >= 0) RestoreSource(results_[current_]);
        } catch (...) {
            result_.Free();
        }
        cancel_ = false;
    }
    failure_ = failure;
    busy_ = false;
    // Idle before the listener hears of the end, so that it may start the next run at once.
    running_ = false;
    Notify(done ? &IProcessListener::OnDone : &IProcessListener::OnFailed, *request, run);
}
