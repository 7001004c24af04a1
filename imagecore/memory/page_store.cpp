#include "imagecore/memory/page_store.h"

#include <cstring>
#include <new>

#include "imagecore/error/error_result.h"
#include "imagecore/memory/memory_manager.h"

namespace {

[[noreturn]] void Raise(int32_t code) { throw CJException(code); }

class CPageBlock final : public IPageBlock, public IPageBlockHGlobal {
public:
    explicit CPageBlock(CMemoryBlock* block) : block_(block) {}
    ~CPageBlock() override {
        if (block_) CMemoryManager::Instance().Free(block_);
    }

    bool QueryInterface(const InterfaceId& id, void** out) override {
        if (!out) return false;
        if (id == kIidUnknown || id == kIidPageBlock) *out = static_cast<IPageBlock*>(this);
        else if (id == kIidPageBlockHGlobal) *out = static_cast<IPageBlockHGlobal*>(this);
        else {
            *out = nullptr;
            return false;
        }
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        const uint32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }

    void Resize(std::size_t size, bool zeroFill) override {
        if (!block_) Raise(keErrNotAllocated);
        if (!CMemoryManager::Instance().Reallocate(block_, size, zeroFill)) Raise(keErrOutOfMemory);
    }
    void* Lock(std::size_t, std::size_t) override {
        if (!block_) Raise(keErrNotAllocated);
        void* address = CMemoryManager::Instance().Lock(block_);
        if (!address) Raise(keErrOutOfMemory);
        address_ = address;
        return address;
    }
    void Unlock() override {
        if (block_ && CMemoryManager::Instance().Unlock(block_) && block_->LockCount() == 0) address_ = nullptr;
    }
    void* GetPointer() const override { return block_ && block_->LockCount() > 0 ? address_ : nullptr; }
    std::size_t GetSize() const override { return block_ ? block_->Size() : 0; }
    EMemoryKind GetKind() const override { return block_ ? block_->Kind() : keMemoryAutomatic; }

    EMemoryKind SetKind(EMemoryKind kind) override {
        if (!block_ || kind == block_->Kind() || block_->Size() == 0 || block_->LockCount() > 0) return GetKind();
        CMemoryManager& manager = CMemoryManager::Instance();
        CMemoryBlock* moved = manager.Allocate(block_->Size(), false, kind);
        if (!moved) return GetKind();
        void* to = manager.Lock(moved);
        void* from = manager.Lock(block_);
        const bool copied = to && from;
        if (copied) std::memcpy(to, from, block_->Size());
        if (to) manager.Unlock(moved);
        if (from) manager.Unlock(block_);
        if (!copied) {
            manager.Free(moved);
            return GetKind();
        }
        manager.Free(block_);
        block_ = moved;
        return GetKind();
    }

    platform::GlobalHandle DetachToHGlobal() override {
        if (!block_) Raise(keErrNotAllocated);
        platform::GlobalHandle handle = CMemoryManager::Instance().DetachToHGlobal(block_);
        if (!handle) Raise(keErrOutOfMemory);
        address_ = nullptr;
        return handle;
    }
    platform::GlobalHandle CopyToHGlobal() override {
        if (!block_) Raise(keErrNotAllocated);
        platform::GlobalHandle handle = CMemoryManager::Instance().CopyToHGlobal(block_);
        if (!handle) Raise(keErrOutOfMemory);
        return handle;
    }
    void AdoptHGlobal(platform::GlobalHandle& handle, EMemoryKind kind) override {
        Replace(CMemoryManager::Instance().AdoptHGlobal(handle, kind));
    }
    void CopyFromHGlobal(platform::GlobalHandle handle, EMemoryKind kind) override {
        Replace(CMemoryManager::Instance().CopyFromHGlobal(handle, kind));
    }

private:
    void Replace(CMemoryBlock* block) {
        if (!block) Raise(keErrOutOfMemory);
        if (block_) CMemoryManager::Instance().Free(block_);
        block_ = block;
        address_ = nullptr;
    }

    std::atomic<uint32_t> count_{1};
    CMemoryBlock* block_;
    void* address_ = nullptr;
};

class CPageStore final : public IPageStore {
public:
    // The manager is made first, so that it outlives the page store at unload.
    CPageStore() { CMemoryManager::Instance(); }

    bool QueryInterface(const InterfaceId& id, void** out) override {
        if (!out) return false;
        if (id == kIidUnknown || id == kIidPageStore) {
            *out = static_cast<IPageStore*>(this);
            AddRef();
            return true;
        }
        *out = nullptr;
        return false;
    }
    // The store lives for the whole module; its count only tracks holders.
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override { return --count_; }

    IPageBlock* CreateFromHGlobal(platform::GlobalHandle& handle, EMemoryKind kind, bool adopt,
                                  const CallerTag&) override {
        CMemoryManager& manager = CMemoryManager::Instance();
        CMemoryBlock* block = adopt ? manager.AdoptHGlobal(handle, kind) : manager.CopyFromHGlobal(handle, kind);
        return Wrap(block);
    }
    IPageBlock* Create(std::size_t size, bool zeroFill, EMemoryKind kind, const CallerTag& tag) override {
        return Wrap(CMemoryManager::Instance().Allocate(size, zeroFill, kind, tag));
    }

private:
    static IPageBlock* Wrap(CMemoryBlock* block) {
        if (!block) Raise(keErrOutOfMemory);
        auto* pageBlock = new (std::nothrow) CPageBlock(block);
        if (!pageBlock) {
            CMemoryManager::Instance().Free(block);
            Raise(keErrOutOfMemory);
        }
        return pageBlock;
    }

    std::atomic<uint32_t> count_{1};
};

constinit std::atomic<IPageStore*> gScopedStore{nullptr};

[[maybe_unused]] IPageStore& gPageStoreAtLoad = PageStore();

}  // namespace

IPageStore& PageStore() {
    static CPageStore store;
    if (IPageStore* scoped = gScopedStore.load(std::memory_order_acquire)) return *scoped;
    return store;
}

CScopedPageStore::CScopedPageStore(IPageStore& store)
    : previous_(gScopedStore.exchange(&store, std::memory_order_acq_rel)) {}

CScopedPageStore::~CScopedPageStore() { gScopedStore.store(previous_, std::memory_order_release); }

CPageBlockPtr CreatePageBlock(std::size_t size, bool zeroFill, EMemoryKind kind) {
    try {
        return CPageBlockPtr::Adopt(PageStore().Create(size, zeroFill, kind));
    } catch (const CJException&) {
        return {};
    }
}

void* LockPageBlock(IPageBlock* block, std::size_t offset, std::size_t length) {
    if (!block) return nullptr;
    try {
        return block->Lock(offset, length);
    } catch (const CJException&) {
        return nullptr;
    }
}

void* CPageLock::Lock(const CPageBlockPtr& block, std::size_t offset, std::size_t length) {
    Unlock();
    if (!block) return nullptr;
    address_ = LockPageBlock(block.Get(), offset, length ? length : block->GetSize() - offset);
    if (!address_) return nullptr;
    block_ = block;
    offset_ = offset;
    length_ = length;
    return address_;
}

void CPageLock::Unlock() {
    if (block_ && address_) block_->Unlock();
    block_.Reset();
    address_ = nullptr;
}
