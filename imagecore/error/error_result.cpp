#include "imagecore/error/error_result.h"

#include <cstring>
#include <new>

#include "imagecore/error/resource_modules.h"

namespace {

constexpr unsigned kFallbackFormatId = 65535;
constexpr const char* kFallbackFormat = "An undefined error has occured - %u";
constexpr const char* kErrorModuleName = "CoreErrorCodes";

// Fills the code into a format. Only "%u" and "%%" are understood: a format that comes from a
// resource module must not reach a printf-style function.
std::string FormatCode(const std::string& format, int32_t code) {
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'u') {
            text += std::to_string(static_cast<uint32_t>(code));
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

platform::ModuleHandle ErrorTextModule() {
    static std::atomic<platform::ModuleHandle> found{nullptr};
    platform::ModuleHandle module = found.load();
    if (!module) {
        module = CResourceModuleRegistry::Instance().FindModule(kErrorModuleName);
        if (module) found.store(module);
    }
    return module;
}

// Built while the module loads, so that it exists before anything can run out of memory.
[[maybe_unused]] CJException& gSharedRecordAtLoad = SharedOutOfMemoryRecord();

}  // namespace

CJException::CJException(int32_t code, ErrorExtras extras, bool owned, bool armed)
    : code_(code), owned_(owned), armed_(armed), extras_(extras) {}

CJException::CJException(const CJException& other)
    : std::exception(other),
      code_(other.code_),
      owned_(false),
      armed_(false),
      messageLoaded_(other.messageLoaded_),
      message_(other.message_),
      extras_(other.extras_) {}

const char* CJException::what() const noexcept {
    if (!messageLoaded_) {
        messageLoaded_ = true;
        try {
            message_ = CoreErrorText(code_);
        } catch (...) {
            message_.clear();
        }
    }
    return message_.c_str();
}

void CJException::SetMessage(const char* text) {
    message_ = text ? text : "";
    messageLoaded_ = true;
}

void CJException::Throw() const { throw CJException(*this); }

CJException& SharedOutOfMemoryRecord() {
    static CJException record(keErrOutOfMemory);
    return record;
}

void ReleaseErrorResult(CJException* record) {
    if (!record || record->count_.fetch_sub(1) != 1) return;
    const bool raise = record->armed_ && record->code_ != 0 && std::uncaught_exceptions() == 0;
    // An owned record goes away even while the copy thrown from it unwinds.
    struct DeleteIfOwned {
        CJException* record;
        ~DeleteIfOwned() {
            if (record->owned_) delete record;
        }
    } guard{record};
    if (raise) record->Throw();
}

CErrorResult::CErrorResult(int32_t code, ErrorExtras extras) {
    if (code != 0) SetError(code, extras);
}

CErrorResult::CErrorResult(const CErrorResult& other) { Assign(other); }

CErrorResult::CErrorResult(CErrorResult&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }

CErrorResult& CErrorResult::operator=(const CErrorResult& other) {
    Assign(other);
    return *this;
}

CErrorResult::~CErrorResult() noexcept(false) {
    CJException* record = record_;
    record_ = nullptr;
    ReleaseErrorResult(record);
}

void CErrorResult::SetError(int32_t code, ErrorExtras extras) {
    if (CJException* old = record_) {
        record_ = nullptr;
        old->armed_ = false;
        ReleaseErrorResult(old);
    }
    if (code == 0) return;
    record_ = new (std::nothrow) CJException(code, extras, true, true);
    if (!record_) {
        record_ = &SharedOutOfMemoryRecord();
        record_->armed_ = true;
    }
    ++record_->count_;
}

void CErrorResult::Assign(const CErrorResult& other) {
    CJException* incoming = other.record_;
    if (incoming) {
        ++incoming->count_;
        if (incoming->code_ != 0) incoming->armed_ = true;
    }
    CJException* old = record_;
    record_ = incoming;
    ReleaseErrorResult(old);
}

CErrorResult CErrorResult::FromException(const CJException& caught) {
    CErrorResult result;
    if (caught.code_ == 0) return result;
    result.record_ = new (std::nothrow) CJException(caught);
    if (result.record_) {
        result.record_->owned_ = true;
        result.record_->armed_ = true;
    } else {
        result.record_ = &SharedOutOfMemoryRecord();
        result.record_->armed_ = true;
    }
    ++result.record_->count_;
    return result;
}

int32_t CErrorResult::GetCode() const {
    if (!record_) return 0;
    record_->armed_ = false;
    return record_->code_;
}

bool CErrorResult::HasCode(int32_t code) const { return GetCode() == code; }

std::string CoreErrorText(int32_t code) {
    const platform::ModuleHandle module = ErrorTextModule();
    std::string text;
    if (module && platform::LoadModuleString(module, static_cast<uint32_t>(code), text)) return text;
    std::string format;
    if (!module || !platform::LoadModuleString(module, kFallbackFormatId, format)) format = kFallbackFormat;
    return FormatCode(format, code);
}

void LoadCoreErrorText(int32_t code, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    const std::string text = CoreErrorText(code);
    const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}
