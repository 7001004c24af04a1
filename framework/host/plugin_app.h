// The generic filter application: answers the host's six selectors through virtual handlers that a
// product overrides, and owns the host image set. Its initialisation runs on the first host call,
// never while the module loads. No exception leaves Dispatch: memory that cannot be had answers
// -108, any other failure -128. Host thread only.
#pragma once

#include <cstdint>

#include "framework/host/host_image_set.h"
#include "framework/host/host_records.h"

// The host's answer for a failure with a framework error code: -108 when memory ran out, -128 for
// any other (a cancel included).
int16_t HostAnswerForFailure(int32_t errorCode);

class CPluginApp {
public:
    CPluginApp() = default;
    CPluginApp(const CPluginApp&) = delete;
    CPluginApp& operator=(const CPluginApp&) = delete;
    // Shuts the image core down when it was started.
    virtual ~CPluginApp();

    // Selectors 0..5 call the handlers (after a first successful InitInstance) and store their
    // result; other selectors, and a null result word, leave everything untouched.
    void Dispatch(int16_t selector, void* record, intptr_t* data, int16_t* result) noexcept;

    // Handlers; the record is the host's FilterRecord (About's is a short record, never read). The
    // base About shows the about box and answers 0.
    virtual int16_t About(void* record, intptr_t* data);
    virtual int16_t Parameters(void* record, intptr_t* data);
    virtual int16_t Prepare(void* record, intptr_t* data);
    virtual int16_t Start(void* record, intptr_t* data);
    virtual int16_t Continue(void* record, intptr_t* data);
    virtual int16_t Finish(void* record, intptr_t* data);
    // Greyscale and RGB in the base.
    virtual bool CheckMode(void* record, void* platformData);
    // The working image has pixels, and so has the mask when there is one, and the box is not empty.
    virtual bool CanRun();
    // Filters the image set's working image in place; false answers FailedRunAnswer().
    virtual bool Run();
    // The answer for a run that failed (Run false, or a run on the host's rows that Failed): -128
    // in the base; a product that knows why may answer otherwise (-108 when memory ran out).
    virtual int16_t FailedRunAnswer() { return keHostCancelled; }
    // What a run on the host's own rows came to.
    enum class EHostRowsRun { NotTaken, Written, Failed };
    // Offered first when the record allows a run on the host's rows (CHostImageSet::LendHostRows):
    // Written once the result is in the output rows, Failed when the run failed (the output rows
    // are then given the input back, and the host gets FailedRunAnswer()), NotTaken to go through
    // the working image instead, as the base does.
    virtual EHostRowsRun RunOnHostRows(const HostRows&) { return EHostRowsRun::NotTaken; }
    // Continue calls this once the result is in the host's buffer, before the images go: what
    // follows needs no helper threads.
    virtual void WrittenBack() {}

    CHostImageSet& ImageSet() { return imageSet_; }
    bool Initialised() const { return initialised_; }

protected:
    // Runs once, on the first host call. False refuses every call with -128.
    virtual bool InitInstance();
    // Asks for the whole image, all planes, and applies the selection itself.
    int16_t RequestWholeImage(void* record);

private:
    int16_t Handle(int16_t selector, void* record, intptr_t* data);
    // Empties the requested rectangles, which ends the host's run.
    static int16_t EndRun(CFilterRecord& record);

    CHostImageSet imageSet_;
    bool initialised_ = false;
    bool initFailed_ = false;
};
