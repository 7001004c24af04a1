// Failure reporting of the image core. Every operation that can fail returns a CErrorResult: one
// pointer to a shared, reference-counted CJException record, or null for success. Reading the code
// marks the record read; when the last holder of a record that nobody read lets go of it and its
// code is non-zero, a copy of the record is thrown, unless an exception is already unwinding. When
// no record can be allocated, one shared static record with code 102 stands in.
// Error texts: the string resource of the code in the module registered as "CoreErrorCodes", else
// that module's string 65535 as a format, else "An undefined error has occured - %u".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

enum EErrorCode : int32_t {
    keErrNone = 0,
    keErrAborted = 100,
    keErrBadArgument = 101,
    keErrOutOfMemory = 102,
    keErrNotAllocated = 110,
    keErrDeviceBitmap = 801,
};

// Three context words that travel with a record; nothing reads them back.
struct ErrorExtras {
    int32_t extra1 = 0;
    int32_t extra2 = 0;
    int32_t extra3 = 0;
};

class CJException : public std::exception {
public:
    explicit CJException(int32_t code, ErrorExtras extras = {}, bool owned = false, bool armed = false);
    // A copy is a plain thrown value: count 0, not owned, not armed.
    CJException(const CJException& other);
    CJException& operator=(const CJException&) = delete;
    ~CJException() override = default;

    // The code's text, loaded on first use.
    const char* what() const noexcept override;
    void SetMessage(const char* text);
    [[noreturn]] virtual void Throw() const;

    int32_t Code() const { return code_; }
    const ErrorExtras& Extras() const { return extras_; }

private:
    friend class CErrorResult;
    friend void ReleaseErrorResult(CJException* record);

    int32_t code_;
    std::atomic<int32_t> count_{0};
    bool owned_;
    std::atomic<bool> armed_;
    mutable bool messageLoaded_ = false;
    mutable std::string message_;
    ErrorExtras extras_;
};

class CErrorResult {
public:
    CErrorResult() = default;
    explicit CErrorResult(int32_t code, ErrorExtras extras = {});
    CErrorResult(const CErrorResult& other);
    // Moving hands the holding over as it stands, read or unread.
    CErrorResult(CErrorResult&& other) noexcept;
    CErrorResult& operator=(const CErrorResult& other);
    // May throw: releasing an unread non-zero record raises it.
    ~CErrorResult() noexcept(false);

    // Releases the held record silently (marked read), then holds a new record for a non-zero code.
    void SetError(int32_t code, ErrorExtras extras = {});
    // Shares the other's record and re-arms it when its code is non-zero.
    void Assign(const CErrorResult& other);
    static CErrorResult FromException(const CJException& caught);

    // Marks the record read; 0 when empty.
    int32_t GetCode() const;
    // Marks the record read; an empty result has code 0.
    bool HasCode(int32_t code) const;

private:
    CJException* record_ = nullptr;
};

// Ends one holding of a record; see the header's opening note for what it may throw.
void ReleaseErrorResult(CJException* record);

// The shared record that stands in when no record can be allocated.
CJException& SharedOutOfMemoryRecord();

// Writes the code's text into `buffer` (always terminated when size > 0).
void LoadCoreErrorText(int32_t code, char* buffer, std::size_t size);
std::string CoreErrorText(int32_t code);
