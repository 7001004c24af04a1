#include "testhost/filter_host.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

// Field offsets of the filter record, by architecture.
struct Offsets {
    std::size_t imageSize, planes, inRect, inLoPlane, inHiPlane, outRect, outLoPlane, outHiPlane, inData,
        inRowBytes, outData, outRowBytes, isFloating, haveMask, autoMask, maskRect, maskData, maskRowBytes,
        imageMode, platformData, handleProcs, inLayerPlanes, inTransparencyMask, inLayerMasks,
        descriptorParameters;
};
constexpr Offsets kOffsets = sizeof(void*) == 8
    ? Offsets{28, 32, 64, 72, 74, 76, 84, 86, 88, 96, 100, 108, 112, 113, 114, 116, 124, 132, 156, 216, 256,
              328, 330, 332, 432}
    : Offsets{16, 20, 52, 60, 62, 64, 72, 74, 76, 80, 84, 88, 92, 93, 94, 96, 104, 108, 128, 188, 208, 260,
              262, 264, 356};
constexpr std::size_t kRecordBytes = 1024;  // more than any filter reads

struct Rect16 {
    int16_t top, left, bottom, right;
    bool Empty() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

class Record {
public:
    Record() : bytes_(kRecordBytes, 0) {}
    void* Address() { return bytes_.data(); }
    template <class T>
    void Put(std::size_t offset, T value) { std::memcpy(bytes_.data() + offset, &value, sizeof value); }
    template <class T>
    T Take(std::size_t offset) const {
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

private:
    std::vector<unsigned char> bytes_;
};

// Handles: a block of bytes behind a pointer-sized value.
struct Handle {
    std::vector<unsigned char> bytes;
};

void* NewHandle(int32_t size) {
    if (size < 0) return nullptr;
    return new Handle{std::vector<unsigned char>(std::size_t(size), 0)};
}
void DisposeHandle(void* handle) { delete static_cast<Handle*>(handle); }
int32_t GetHandleSize(void* handle) { return handle ? int32_t(static_cast<Handle*>(handle)->bytes.size()) : 0; }
int16_t SetHandleSize(void* handle, int32_t size) {
    if (!handle || size < 0) return -108;
    static_cast<Handle*>(handle)->bytes.resize(std::size_t(size));
    return 0;
}
void* LockHandle(void* handle, uint8_t) { return handle ? static_cast<Handle*>(handle)->bytes.data() : nullptr; }
void UnlockHandle(void*) {}

struct HandleSuite {
    int16_t version = 1, count = 8;
    void* (*newProc)(int32_t) = NewHandle;
    void (*disposeProc)(void*) = DisposeHandle;
    int32_t (*getSizeProc)(void*) = GetHandleSize;
    int16_t (*setSizeProc)(void*, int32_t) = SetHandleSize;
    void* (*lockProc)(void*, uint8_t) = LockHandle;
    void (*unlockProc)(void*) = UnlockHandle;
    void* recoverSpace = nullptr;
    void* disposeRegular = nullptr;
};

constexpr uint32_t kTypeLong = 0x6C6F6E67;  // 'long'
constexpr uint32_t kTypeBool = 0x626F6F6C;  // 'bool'
constexpr uint32_t kTaken = 0x6E756C6C;     // what this host writes over a key it has delivered
constexpr int16_t kMissingParameter = -1715;
constexpr int16_t kWrongType = -1716;

// A descriptor's bytes: {key, type, value} for each item.
struct Item {
    uint32_t key, type;
    int32_t value;
};

void* StoreDescriptor(const std::vector<Item>& items) {
    auto* handle = new Handle;
    handle->bytes.resize(items.size() * sizeof(Item));
    if (!items.empty()) std::memcpy(handle->bytes.data(), items.data(), handle->bytes.size());
    return handle;
}

std::vector<Item> LoadDescriptor(void* handle) {
    std::vector<Item> items;
    if (!handle) return items;
    const auto& bytes = static_cast<Handle*>(handle)->bytes;
    items.resize(bytes.size() / sizeof(Item));
    if (!items.empty()) std::memcpy(items.data(), bytes.data(), items.size() * sizeof(Item));
    return items;
}

struct ReadToken {
    std::vector<Item> items;
    uint32_t* keys;
    std::size_t next = 0;
    const Item* current = nullptr;
    bool missing = false;
};

void* OpenRead(void* descriptor, uint32_t* keys) {
    auto* token = new ReadToken{LoadDescriptor(descriptor), keys};
    return token;
}

uint8_t GetKey(void* t, uint32_t* key, uint32_t* type, int32_t* flags) {
    auto* token = static_cast<ReadToken*>(t);
    while (token->next < token->items.size()) {
        const Item& item = token->items[token->next++];
        for (uint32_t* wanted = token->keys; wanted && *wanted; ++wanted) {
            if (*wanted != item.key) continue;
            *wanted = kTaken;  // editors mark what they delivered in the caller's list
            *key = item.key, *type = item.type, *flags = 0;
            token->current = &item;
            return 1;
        }
    }
    for (uint32_t* wanted = token->keys; wanted && *wanted; ++wanted)
        if (*wanted != kTaken) token->missing = true;
    return 0;
}

int16_t GetInteger(void* t, int32_t* value) {
    auto* token = static_cast<ReadToken*>(t);
    if (!token->current || token->current->type != kTypeLong) return kWrongType;
    *value = token->current->value;
    return 0;
}

int16_t GetBoolean(void* t, uint8_t* value) {
    auto* token = static_cast<ReadToken*>(t);
    if (!token->current || token->current->type != kTypeBool) return kWrongType;
    *value = token->current->value != 0;
    return 0;
}

int16_t CloseRead(void* t) {
    auto* token = static_cast<ReadToken*>(t);
    const bool missing = token->missing;
    delete token;
    return missing ? kMissingParameter : 0;
}

struct WriteToken {
    std::vector<Item> items;
};

void* OpenWrite() { return new WriteToken; }
int16_t PutInteger(void* t, uint32_t key, int32_t value) {
    static_cast<WriteToken*>(t)->items.push_back({key, kTypeLong, value});
    return 0;
}
int16_t PutBoolean(void* t, uint32_t key, uint8_t value) {
    static_cast<WriteToken*>(t)->items.push_back({key, kTypeBool, value});
    return 0;
}
int16_t CloseWrite(void* t, void** descriptor) {
    auto* token = static_cast<WriteToken*>(t);
    *descriptor = StoreDescriptor(token->items);
    delete token;
    return 0;
}

struct ReadSuite {
    int16_t version = 0, count = 18;
    void* (*open)(void*, uint32_t*) = OpenRead;
    int16_t (*close)(void*) = CloseRead;
    uint8_t (*getKey)(void*, uint32_t*, uint32_t*, int32_t*) = GetKey;
    int16_t (*getInteger)(void*, int32_t*) = GetInteger;
    void* getFloat = nullptr;
    void* getUnitFloat = nullptr;
    int16_t (*getBoolean)(void*, uint8_t*) = GetBoolean;
    void* others[11] = {};
};

struct WriteSuite {
    int16_t version = 0, count = 16;
    void* (*open)() = OpenWrite;
    int16_t (*close)(void*, void**) = CloseWrite;
    int16_t (*putInteger)(void*, uint32_t, int32_t) = PutInteger;
    void* putFloat = nullptr;
    void* putUnitFloat = nullptr;
    int16_t (*putBoolean)(void*, uint32_t, uint8_t) = PutBoolean;
    void* others[10] = {};
};

struct DescriptorParameters {
    int16_t version = 0, playInfo = 0, recordInfo = 0;
    void* descriptor = nullptr;
    WriteSuite* write = nullptr;
    ReadSuite* read = nullptr;
};

// The editor's interleaved planes.
struct Planes {
    int32_t width, height, planes, sampleBytes;
    std::ptrdiff_t rowBytes;
    std::vector<unsigned char> bytes;

    unsigned char* At(int32_t x, int32_t y) {
        return bytes.data() + std::ptrdiff_t(y) * rowBytes + std::ptrdiff_t(x) * planes * sampleBytes;
    }
};

// 16-bit files hold 0..65535; the editor's samples run 0..32768.
uint16_t ToHost16(uint16_t v) { return uint16_t((uint32_t(v) * 32768 + 32767) / 65535); }
uint16_t FromHost16(uint16_t v) { return uint16_t(std::min<uint32_t>(65535, (uint32_t(v) * 65535 + 16384) / 32768)); }

Planes ToPlanes(const TestImage& image, int32_t padding) {
    Planes p{image.width, image.height, image.channels, image.depth == 16 ? 2 : 1, 0, {}};
    p.rowBytes = std::ptrdiff_t(p.width) * p.planes * p.sampleBytes + padding;
    p.bytes.assign(std::size_t(p.rowBytes) * p.height, 0);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            for (int32_t c = 0; c < p.planes; ++c) {
                const uint16_t v = image.samples[(std::size_t(y) * image.width + x) * image.channels + c];
                unsigned char* at = p.At(x, y) + c * p.sampleBytes;
                if (p.sampleBytes == 2) {
                    const uint16_t host = ToHost16(v);
                    std::memcpy(at, &host, 2);
                } else {
                    *at = uint8_t(v);
                }
            }
    return p;
}

void FromPlanes(Planes& p, TestImage& image) {
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            for (int32_t c = 0; c < p.planes; ++c) {
                const unsigned char* at = p.At(x, y) + c * p.sampleBytes;
                uint16_t v = *at;
                if (p.sampleBytes == 2) {
                    std::memcpy(&v, at, 2);
                    v = FromHost16(v);
                }
                image.samples[(std::size_t(y) * image.width + x) * image.channels + c] = v;
            }
}

int16_t ModeOf(const TestImage& image) {
    const bool grey = image.channels <= 2;
    if (image.depth == 16) return grey ? 10 : 11;
    return grey ? 1 : 3;
}

}  // namespace

void PassThroughEntry(int16_t selector, void* address, intptr_t*, int16_t* result) {
    if (!address || selector == 0) return;
    auto* bytes = static_cast<unsigned char*>(address);
    auto take = [bytes](std::size_t offset, auto value) {
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    auto put = [bytes](std::size_t offset, auto value) { std::memcpy(bytes + offset, &value, sizeof value); };
    const Offsets& o = kOffsets;
    const int16_t height = take(o.imageSize, int16_t{}), width = take(o.imageSize + 2, int16_t{});
    const int16_t planes = take(o.planes, int16_t{});
    const int16_t mode = take(o.imageMode, int16_t{});
    const Rect16 whole{0, 0, height, width}, none{0, 0, 0, 0};
    if (selector == 2 || selector == 3) {
        put(o.inRect, whole);
        put(o.outRect, whole);
        put(o.inLoPlane, int16_t(0));
        put(o.inHiPlane, int16_t(planes - 1));
        put(o.outLoPlane, int16_t(0));
        put(o.outHiPlane, int16_t(planes - 1));
    } else if (selector == 4) {
        const auto* in = take(o.inData, static_cast<const unsigned char*>(nullptr));
        auto* out = take(o.outData, static_cast<unsigned char*>(nullptr));
        const int32_t inRow = take(o.inRowBytes, int32_t{}), outRow = take(o.outRowBytes, int32_t{});
        const std::size_t rowBytes = std::size_t(width) * planes * (mode == 10 || mode == 11 ? 2 : 1);
        for (int32_t y = 0; in && out && y < height; ++y)
            std::memcpy(out + std::ptrdiff_t(y) * outRow, in + std::ptrdiff_t(y) * inRow, rowBytes);
        put(o.inRect, none);
        put(o.outRect, none);
        put(o.maskRect, none);
    }
    if (result) *result = 0;
}

HostRun RunFilter(FilterEntry entry, intptr_t& dataSlot, TestImage& image, const TestImage* mask,
                  const ScriptValues& replay, const HostOptions& options) {
    HostRun run;
    static HandleSuite handles;
    static ReadSuite readSuite;
    static WriteSuite writeSuite;
    DescriptorParameters descriptors;
    descriptors.playInfo = options.playInfo;
    descriptors.read = &readSuite;
    descriptors.write = &writeSuite;
    std::vector<Item> items;
    for (const auto& [key, value] : replay) items.push_back({key, value.boolean ? kTypeBool : kTypeLong, value.value});
    descriptors.descriptor = StoreDescriptor(items);

    Planes input = ToPlanes(image, options.rowPadding);
    Planes output = input;
    Planes maskPlanes{};
    if (mask) {
        maskPlanes = {mask->width, mask->height, 1, 1, std::ptrdiff_t(mask->width) + options.rowPadding, {}};
        maskPlanes.bytes.assign(std::size_t(maskPlanes.rowBytes) * maskPlanes.height, 0);
        for (int32_t y = 0; y < mask->height; ++y)
            for (int32_t x = 0; x < mask->width; ++x)
                *maskPlanes.At(x, y) = uint8_t(mask->samples[(std::size_t(y) * mask->width + x) * mask->channels]);
    }
    struct PlatformData {
        void* window = nullptr;
    } platform;

    Record record;
    const Offsets& o = kOffsets;
    const bool alpha = image.channels == 2 || image.channels == 4;
    record.Put<int16_t>(o.imageSize, int16_t(image.height));
    record.Put<int16_t>(o.imageSize + 2, int16_t(image.width));
    record.Put<int16_t>(o.planes, int16_t(image.channels));
    record.Put<int16_t>(o.imageMode, options.imageMode >= 0 ? options.imageMode : ModeOf(image));
    record.Put<void*>(o.platformData, &platform);
    record.Put<void*>(o.handleProcs, &handles);
    record.Put<int16_t>(o.inLayerPlanes, alpha && !options.flatAlpha ? int16_t(image.channels - 1) : int16_t(0));
    record.Put<int16_t>(o.inTransparencyMask, alpha && !options.flatAlpha ? int16_t(1) : int16_t(0));
    record.Put<uint8_t>(o.isFloating, options.floating ? 1 : 0);
    record.Put<uint8_t>(o.haveMask, mask ? 1 : 0);
    record.Put<void*>(o.descriptorParameters, options.descriptors ? &descriptors : nullptr);

    run.hostBufferBytes = input.bytes.size() + output.bytes.size() + maskPlanes.bytes.size();
    auto call = [&](int16_t selector) {
        int16_t result = 0;
        const auto started = std::chrono::steady_clock::now();
        entry(selector, record.Address(), &dataSlot, &result);
        run.filterSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (result != 0 && run.failedSelector < 0) run.failedSelector = selector, run.result = result;
        return result == 0;
    };
    // Points the record's data at the rectangles the filter asked for.
    auto deliver = [&] {
        const auto in = record.Take<Rect16>(o.inRect);
        const auto out = record.Take<Rect16>(o.outRect);
        const auto maskRect = record.Take<Rect16>(o.maskRect);
        record.Put<void*>(o.inData, input.At(in.left, in.top));
        record.Put<int32_t>(o.inRowBytes, int32_t(input.rowBytes));
        record.Put<void*>(o.outData, output.At(out.left, out.top));
        record.Put<int32_t>(o.outRowBytes, int32_t(output.rowBytes));
        record.Put<void*>(o.maskData, mask ? maskPlanes.At(maskRect.left, maskRect.top) : nullptr);
        record.Put<int32_t>(o.maskRowBytes, mask ? int32_t(maskPlanes.rowBytes) : 0);
    };
    auto pending = [&] {
        return !record.Take<Rect16>(o.inRect).Empty() || !record.Take<Rect16>(o.outRect).Empty() ||
               !record.Take<Rect16>(o.maskRect).Empty();
    };

    // Junk where the filter is to write, so that a forgotten sample shows.
    std::fill(output.bytes.begin(), output.bytes.end(), 0xA5);
    bool ok = (options.skipParameters || call(1)) && call(2) && call(3);
    bool filtered = false;
    for (int pass = 0; ok && pending() && pass < 1000; ++pass) {
        deliver();
        ok = call(4);
        filtered = ok;
    }
    if (ok && pending()) run.result = -1, run.failedSelector = 4;  // a filter that never ends
    if (ok) ok = call(5);
    if (filtered) {
        input = output;
        FromPlanes(input, image);
    }
    if (descriptors.descriptor && ok) {
        for (const Item& item : LoadDescriptor(descriptors.descriptor))
            run.recorded[item.key] = {item.type == kTypeBool, item.value};
        run.wroteDescriptor = !run.recorded.empty();
    }
    DisposeHandle(descriptors.descriptor);
    return run;
}
