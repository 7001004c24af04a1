// The processing command: a product's unit of image processing. It owns its parameters, the images
// a run works on, and at most one worker thread. A run from the dialog goes through StartProcessing:
// the result becomes a copy of the whole source, the requested rectangle is processed in place
// through views, then merged with the source under the selection mask, and the listener hears of
// progress, the end and failures. The whole result may be taken away (TakeFrom) and kept: the
// command never writes a result again while anyone else holds its pixels. It keeps two results
// and, for the next run, makes one that nobody else holds the source again where runs wrote it,
// which spares a copy of the whole image for every preview; this rests on the source's pixels
// never being written in place (a new source is a new image, as the dialog's working image is).
// Every run is numbered before its worker starts and its end carries that number, so that the end
// of a run a newer one has overtaken can be told apart. A run without the dialog calls RunExecute
// on the caller's thread.
// Execute never runs on two threads at once, whichever road it is called from. No exception leaves
// the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/parameters/parameter_set.h"
#include "imagecore/error/error_result.h"
#include "imagecore/geometry/rect.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/progress/progress.h"

class CGenericCommand;

// Where a worker reports; the dialog posts these on as its private window messages. `run` is the
// number the run got when it started (CGenericCommand::CurrentRun then).
class IProcessListener {
public:
    virtual ~IProcessListener() = default;
    virtual void OnProgress(CGenericCommand& command, int32_t percent) = 0;
    virtual void OnDone(CGenericCommand& command, uint32_t run) = 0;
    virtual void OnFailed(CGenericCommand& command, uint32_t run) = 0;
};

// What Execute works on. The images belong to the caller.
struct CCommandRequest {
    CImageBuffer* original = nullptr;
    CImageBuffer* source = nullptr;
    CImageBuffer* result = nullptr;
    CImageBuffer* mask = nullptr;
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
    bool holdLock = false;  // the worker holds `lock` while it runs
    CProgress* progress = nullptr;
    IProcessListener* listener = nullptr;
};

inline constexpr int32_t kCommandBusy = keErrBadArgument;  // a start while a worker runs
inline constexpr int32_t kExecuteNotImplemented = -3;

class CGenericCommand {
public:
    CGenericCommand();
    CGenericCommand(const CGenericCommand&) = delete;
    CGenericCommand& operator=(const CGenericCommand&) = delete;
    // Cancels and waits for a worker that still runs.
    virtual ~CGenericCommand();

    virtual void InitParameters() {}
    // 0 for success; the base has nothing to do.
    virtual int32_t Execute(CCommandRequest& request) { return kExecuteNotImplemented; }
    virtual bool Accepts(void* context) { return true; }
    virtual void OnDeactivate() {}
    virtual void OnDeactivated() {}
    virtual std::string GetName() const { return "GenericCommand"; }

    // Execute on the caller's thread, after any other Execute of this command has ended.
    int32_t RunExecute(CCommandRequest& request);

    // Starts a run on the worker: 101 when one still runs or the requested rectangle misses the
    // source, else success. The run works on the requested rectangle clipped to the source, or on
    // the whole source when it is empty; that area is StartedRect until the next start. A start
    // that cannot be made (its result copy or its thread cannot be had) throws nothing: it answers
    // the failure's code (102 for memory) as LastFailure does, and lets go of the results.
    CErrorResult StartProcessing();
    // Starts the worker on `request` as a new run: 0, or 101 when one still runs.
    int32_t StartWorkerThread(CCommandRequest& request);
    // Both wait for the worker thread itself to end (joined), not only for its end message.
    void WaitForWorker();
    void CancelAndWait();
    void Cancel() { cancel_ = true; }
    // Lets go of the results and of the source they were copied from; the next start copies anew.
    // Not while a worker runs.
    void ReleaseResults();
    // Lets go of every image a dialog gave the command (source, mask, original, their views) and of
    // the results, and forgets the requested and processed rectangles and the request's images and
    // listener: what a dialog run leaves behind for the next run is nothing. Not while a worker runs.
    void ReleaseImages();
    // True when nothing has been processed yet or `rect` is not inside the processed rectangle.
    bool NeedsProcessing(const IntRect& rect) const;

    // Progress callbacks: the report posts the percentage; both answer the cancel flag.
    int ReportProgress(CProgress& progress);
    bool IsCancelled() const { return cancel_; }
    bool IsBusy() const { return busy_; }
    bool IsWorkerRunning() const { return running_; }
    // The number of the latest run started; 0 before the first.
    uint32_t CurrentRun() const { return run_; }
    // Why the latest start or run failed: its error code (keErrOutOfMemory when memory could not be
    // had), 0 while it runs and after it succeeded. Read once its end was heard.
    int32_t LastFailure() const { return failure_; }

    CParameterSet& Parameters() { return parameters_; }
    const CParameterSet& Parameters() const { return parameters_; }
    CImageBuffer& Source() { return source_; }
    int32_t SourceWidth() const { return source_.GetWidth(); }
    int32_t SourceHeight() const { return source_.GetHeight(); }
    CImageBuffer& Result() { return result_; }
    CImageBuffer& Mask() { return mask_; }
    CImageBuffer& Original() { return original_; }
    CCommandRequest& Request() { return request_; }
    void SetRequestedRect(const IntRect& rect) { requested_ = rect; }
    const IntRect& RequestedRect() const { return requested_; }
    void SetProcessedRect(const IntRect& rect) { processed_ = rect; }
    const IntRect& ProcessedRect() const { return processed_; }
    // The area the latest StartProcessing handed to the worker, in source coordinates.
    const IntRect& StartedRect() const { return started_; }

protected:
    CParameterSet parameters_;

private:
    // A whole result that runs write in place, and the part of it they wrote since it was last
    // the source everywhere.
    struct CResultBuffer {
        CImageBuffer image;
        IntRect written;
    };
    // result_ := a whole result that equals the source, shared with one of results_ that nobody
    // else holds: written back to the source where runs wrote it, or else copied anew.
    void PrepareResult();
    // The request gets the whole images, or views of them on StartedRect.
    void BindRequest();
    // The source written back into `buffer` where runs wrote it, in place.
    void RestoreSource(CResultBuffer& buffer);

    void WorkerMain(CCommandRequest* request, uint32_t run) noexcept;
    void Notify(void (IProcessListener::*event)(CGenericCommand&, uint32_t), CCommandRequest& request,
                uint32_t run) noexcept;

    std::atomic<bool> busy_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};  // a worker thread exists and has not ended
    std::atomic<uint32_t> run_{0};
    std::atomic<int32_t> failure_{0};
    std::thread worker_;
    std::mutex executeMutex_;
    CProgress progress_;
    CImageBuffer source_, sourceView_, result_, resultView_, mask_, maskView_, original_, originalView_;
    CResultBuffer results_[2];
    int current_ = -1;  // the one of results_ that result_ shares, -1 for none
    // The source results_ were copied from, held so that its pixels cannot give way to others
    // at the same address: a source with other pixels drops them.
    CImageBuffer resultsSource_;
    CCommandRequest request_;
    IntRect requested_;
    IntRect processed_;
    IntRect started_;
};
