// The page store: the process-wide factory through which the image core asks for large blocks,
// behind reference-counted interfaces with identifier queries. A page block holds one block of
// CMemoryManager and frees it with its last reference. Failures inside the interfaces are thrown as
// CJException (102: no memory, 110: no block); the thin helpers below catch them and answer null.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "imagecore/memory/memory_block.h"

struct InterfaceId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    friend constexpr bool operator==(const InterfaceId&, const InterfaceId&) = default;
};

inline constexpr InterfaceId kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr InterfaceId kIidPageStore = {0xA2BFB49F, 0x77EE, 0x42D6, {0x99, 0xD2, 0x81, 0x6F, 0xE1, 0x7A, 0x14, 0xDF}};
inline constexpr InterfaceId kIidPageBlock = {0x8C90B9A7, 0x6DA9, 0x4268, {0x9E, 0xB9, 0xA3, 0xBE, 0xBC, 0x62, 0xF0, 0xF0}};
inline constexpr InterfaceId kIidPageBlockHGlobal = {0x35EC4149, 0xECB6, 0x459D, {0x9E, 0x33, 0x1D, 0x5E, 0x0E, 0x65, 0x08, 0xE0}};

class IRefCounted {
public:
    // On success *out holds one added reference.
    virtual bool QueryInterface(const InterfaceId& id, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IRefCounted() = default;
};

class IPageBlock : public IRefCounted {
public:
    virtual void Resize(std::size_t size, bool zeroFill) = 0;
    // The block's address; offset and length only describe the caller's part of it.
    virtual void* Lock(std::size_t offset, std::size_t length) = 0;
    virtual void Unlock() = 0;
    virtual void* GetPointer() const = 0;
    virtual std::size_t GetSize() const = 0;
    virtual EMemoryKind GetKind() const = 0;
    // Moves the bytes into a block of another kind when the block is neither empty nor locked;
    // returns the kind in force.
    virtual EMemoryKind SetKind(EMemoryKind kind) = 0;
    virtual ~IPageBlock() = default;
};

class IPageBlockHGlobal : public IRefCounted {
public:
    virtual platform::GlobalHandle DetachToHGlobal() = 0;
    virtual platform::GlobalHandle CopyToHGlobal() = 0;
    virtual void AdoptHGlobal(platform::GlobalHandle& handle, EMemoryKind kind) = 0;
    virtual void CopyFromHGlobal(platform::GlobalHandle handle, EMemoryKind kind) = 0;

protected:
    ~IPageBlockHGlobal() = default;
};

class IPageStore : public IRefCounted {
public:
    // A new page block with one reference for the caller.
    virtual IPageBlock* CreateFromHGlobal(platform::GlobalHandle& handle, EMemoryKind kind, bool adopt,
                                          const CallerTag& tag = CallerTag::current()) = 0;
    virtual IPageBlock* Create(std::size_t size, bool zeroFill, EMemoryKind kind,
                               const CallerTag& tag = CallerTag::current()) = 0;

protected:
    ~IPageStore() = default;
};

// A counted pointer to a reference-counted interface.
template <class T>
class CCountedPtr {
public:
    CCountedPtr() = default;
    // Takes over a reference the caller already holds.
    static CCountedPtr Adopt(T* pointer) {
        CCountedPtr result;
        result.pointer_ = pointer;
        return result;
    }
    CCountedPtr(const CCountedPtr& other) : pointer_(other.pointer_) {
        if (pointer_) pointer_->AddRef();
    }
    CCountedPtr(CCountedPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    CCountedPtr& operator=(CCountedPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~CCountedPtr() { Reset(); }
    void Reset() {
        if (T* pointer = std::exchange(pointer_, nullptr)) pointer->Release();
    }
    T* Get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    T* pointer_ = nullptr;
};

using CPageBlockPtr = CCountedPtr<IPageBlock>;

// The process-wide page store, made when the module loads, or the store of a CScopedPageStore
// while one lives.
IPageStore& PageStore();

// For tests that need a store which refuses blocks or their mapping: while it lives, PageStore()
// answers the given store. A store that delegates to the process-wide one takes PageStore() before
// this is made. Made and ended on one thread, while no other thread asks for blocks.
class CScopedPageStore {
public:
    explicit CScopedPageStore(IPageStore& store);
    CScopedPageStore(const CScopedPageStore&) = delete;
    CScopedPageStore& operator=(const CScopedPageStore&) = delete;
    ~CScopedPageStore();

private:
    IPageStore* previous_;
};

// Thin helpers for callers that do not handle exceptions: null on failure.
CPageBlockPtr CreatePageBlock(std::size_t size, bool zeroFill, EMemoryKind kind);
void* LockPageBlock(IPageBlock* block, std::size_t offset, std::size_t length);

// A scoped lock of a page block; length 0 means to the end. A failed lock leaves Address() null.
class CPageLock {
public:
    CPageLock() = default;
    CPageLock(const CPageLock&) = delete;
    CPageLock& operator=(const CPageLock&) = delete;
    ~CPageLock() { Unlock(); }

    void* Lock(const CPageBlockPtr& block, std::size_t offset = 0, std::size_t length = 0);
    void Unlock();
    void* Address() const { return address_; }

private:
    CPageBlockPtr block_;
    void* address_ = nullptr;
    std::size_t offset_ = 0;
    std::size_t length_ = 0;
};
