#include "framework/host/plugin_app.h"

#include <new>

#include "framework/dialogs/about_box.h"
#include "imagecore/error/error_result.h"
#include "imagecore/startup/core_startup.h"

int16_t HostAnswerForFailure(int32_t errorCode) {
    return errorCode == keErrOutOfMemory ? int16_t(keHostOutOfMemory) : int16_t(keHostCancelled);
}

void CPluginApp::Dispatch(int16_t selector, void* record, intptr_t* data, int16_t* result) noexcept {
    if (selector < keSelectorAbout || selector > keSelectorFinish || !result) return;
    int16_t answer = keHostCancelled;
    try {
        if (!initialised_ && !initFailed_) {
            initialised_ = InitInstance();
            initFailed_ = !initialised_;
        }
        if (initialised_) answer = Handle(selector, record, data);
    } catch (const std::bad_alloc&) {
        answer = keHostOutOfMemory;
    } catch (const CJException& error) {
        answer = HostAnswerForFailure(error.Code());
    } catch (...) {
        answer = keHostCancelled;
    }
    *result = answer;
}

int16_t CPluginApp::Handle(int16_t selector, void* record, intptr_t* data) {
    if (selector == keSelectorAbout) return About(record, data);
    if (!record) return keHostCancelled;
    switch (selector) {
    case keSelectorParameters: return Parameters(record, data);
    case keSelectorPrepare: return Prepare(record, data);
    case keSelectorStart: return Start(record, data);
    case keSelectorContinue: return Continue(record, data);
    default: return Finish(record, data);
    }
}

CPluginApp::~CPluginApp() {
    if (initialised_) ImageCoreShutdown();
}

bool CPluginApp::InitInstance() {
    ImageCoreStartup(nullptr);  // a table that is missing fails its own users later
    return true;
}

int16_t CPluginApp::About(void*, intptr_t*) {
    ShowAboutBox();
    return keHostNoError;
}

int16_t CPluginApp::RequestWholeImage(void* address) {
    CFilterRecord record(address);
    const HostPoint size = record.ImageSize();
    const HostRect whole{0, 0, size.v, size.h};
    record.SetInRect(whole);
    record.SetOutRect(whole);
    record.SetMaskRect(whole);
    const int16_t hi = int16_t(record.Planes() - 1);
    record.SetInPlanes(0, hi);
    record.SetOutPlanes(0, hi);
    record.SetAutoMask(0);
    return keHostNoError;
}

int16_t CPluginApp::Parameters(void* record, intptr_t*) { return RequestWholeImage(record); }
int16_t CPluginApp::Start(void* record, intptr_t*) { return RequestWholeImage(record); }
int16_t CPluginApp::Prepare(void*, intptr_t*) { return keHostNoError; }
int16_t CPluginApp::Finish(void*, intptr_t*) { return keHostNoError; }

bool CPluginApp::CheckMode(void* address, void*) {
    const int16_t mode = CFilterRecord(address).ImageMode();
    return mode == keModeGrey || mode == keModeRGB;
}

bool CPluginApp::CanRun() {
    CHostImageSet& set = imageSet_;
    return set.GetWorkingImage()->IsAllocated() && (!set.HasMask() || set.GetMaskImage()->IsAllocated()) &&
           !set.Box().IsEmpty();
}

bool CPluginApp::Run() { return true; }

int16_t CPluginApp::Continue(void* address, intptr_t*) {
    CFilterRecord record(address);
    if (!CheckMode(address, record.PlatformData())) return keHostCancelled;
    imageSet_.SetRecord(address);
    if (HostRows rows; imageSet_.LendHostRows(&rows)) {
        const EHostRowsRun run = RunOnHostRows(rows);
        if (run == EHostRowsRun::Failed) CHostImageSet::RestoreHostRows(rows);
        if (run != EHostRowsRun::NotTaken) {
            WrittenBack();
            return run == EHostRowsRun::Written ? EndRun(record) : FailedRunAnswer();
        }
    }
    // Memory that runs out while the image is read or filtered leaves nothing held: the images
    // go before the host hears of it.
    bool runnable = false, ran = false;
    try {
        imageSet_.ReadFromHost();
        runnable = CanRun();
        ran = runnable && Run();
    } catch (...) {
        imageSet_.Release();
        throw;
    }
    if (!runnable) {
        imageSet_.Release();
        return keHostCancelled;
    }
    if (!ran) {
        imageSet_.Release();
        return FailedRunAnswer();
    }
    const bool written = imageSet_.WriteToHost();
    WrittenBack();
    imageSet_.Release();
    if (!written) return keHostCancelled;
    return EndRun(record);
}

int16_t CPluginApp::EndRun(CFilterRecord& record) {
    // Every field of all three rectangles empty: some hosts look only at `right`.
    record.SetInRect({});
    record.SetOutRect({});
    record.SetMaskRect({});
    record.SetAutoMask(0);
    return keHostNoError;
}
