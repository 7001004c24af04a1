// The host's side of the filter interface: the filter record, read and written field by field at
// the offsets of this build's architecture (hosts differ in the record's total size, so it is never
// copied or declared whole), and the naturally aligned suites it points to. Handles and descriptor
// tokens are pointer-sized on every architecture. All routines are cdecl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Selectors of ENTRYPOINT.
enum EFilterSelector : int16_t {
    keSelectorAbout = 0,
    keSelectorParameters = 1,
    keSelectorPrepare = 2,
    keSelectorStart = 3,
    keSelectorContinue = 4,
    keSelectorFinish = 5,
};

// Results the filter gives the host.
enum EHostResult : int16_t {
    keHostNoError = 0,
    keHostCancelled = -128,      // cannot run, or the user cancelled; the host keeps its image
    keHostOutOfMemory = -108,
    keHostNilHandle = -109,
    keHostMissingParameter = -1715,  // a descriptor read that lacked keys: not an error
};

// Image modes of the record.
enum EHostImageMode : int16_t {
    keModeGrey = 1,
    keModeRGB = 3,
    keModeGrey16 = 10,
    keModeRGB48 = 11,
};

struct HostRect {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
    int32_t Width() const { return int32_t{right} - left; }
    int32_t Height() const { return int32_t{bottom} - top; }
    friend bool operator==(const HostRect&, const HostRect&) = default;
};

struct HostPoint {
    int16_t v = 0, h = 0;
};

// Byte offsets of the fields the filter reads or writes.
struct FilterRecordLayout {
    std::size_t imageSize, planes, inRect, inLoPlane, inHiPlane, outRect, outLoPlane, outHiPlane;
    std::size_t inData, inRowBytes, outData, outRowBytes, isFloating, haveMask, autoMask, maskRect;
    std::size_t maskData, maskRowBytes, imageMode, platformData, handleProcs;
    std::size_t inLayerPlanes, inTransparencyMask, inLayerMasks, descriptorParameters;
};

inline constexpr FilterRecordLayout kFilterRecordX86{16, 20, 52, 60, 62, 64, 72, 74, 76, 80, 84, 88, 92, 93, 94,
                                                     96, 104, 108, 128, 188, 208, 260, 262, 264, 356};
inline constexpr FilterRecordLayout kFilterRecordX64{28, 32, 64, 72, 74, 76, 84, 86, 88, 96, 100, 108, 112, 113, 114,
                                                     116, 124, 132, 156, 216, 256, 328, 330, 332, 432};
// Pointers in a record have this build's size, so only this build's layout can be used in it.
inline constexpr const FilterRecordLayout& kFilterRecordLayout =
    sizeof(void*) == 8 ? kFilterRecordX64 : kFilterRecordX86;
// Bytes up to the end of the last field used: a record must have at least these.
inline constexpr std::size_t kFilterRecordUsedBytes = kFilterRecordLayout.descriptorParameters + sizeof(void*);

struct HandleProcs;
struct PIDescriptorParameters;

// A view of a host's filter record. Every access copies the field's bytes, so the record may lie
// at any alignment.
class CFilterRecord {
public:
    explicit CFilterRecord(void* record) : base_(static_cast<unsigned char*>(record)) {}
    void* Address() const { return base_; }
    bool IsNull() const { return base_ == nullptr; }

    HostPoint ImageSize() const { return Get<HostPoint>(L().imageSize); }
    int16_t Planes() const { return Get<int16_t>(L().planes); }
    HostRect InRect() const { return Get<HostRect>(L().inRect); }
    HostRect OutRect() const { return Get<HostRect>(L().outRect); }
    HostRect MaskRect() const { return Get<HostRect>(L().maskRect); }
    const unsigned char* InData() const { return Get<const unsigned char*>(L().inData); }
    int32_t InRowBytes() const { return Get<int32_t>(L().inRowBytes); }
    unsigned char* OutData() const { return Get<unsigned char*>(L().outData); }
    int32_t OutRowBytes() const { return Get<int32_t>(L().outRowBytes); }
    bool IsFloating() const { return Get<uint8_t>(L().isFloating) != 0; }
    bool HaveMask() const { return Get<uint8_t>(L().haveMask) != 0; }
    uint8_t AutoMask() const { return Get<uint8_t>(L().autoMask); }
    const unsigned char* MaskData() const { return Get<const unsigned char*>(L().maskData); }
    int32_t MaskRowBytes() const { return Get<int32_t>(L().maskRowBytes); }
    int16_t ImageMode() const { return Get<int16_t>(L().imageMode); }
    void* PlatformData() const { return Get<void*>(L().platformData); }
    HandleProcs* Handles() const { return Get<HandleProcs*>(L().handleProcs); }
    int16_t InLayerPlanes() const { return Get<int16_t>(L().inLayerPlanes); }
    int16_t InTransparencyMask() const { return Get<int16_t>(L().inTransparencyMask); }
    int16_t InLayerMasks() const { return Get<int16_t>(L().inLayerMasks); }
    PIDescriptorParameters* Descriptors() const { return Get<PIDescriptorParameters*>(L().descriptorParameters); }
    int16_t InLoPlane() const { return Get<int16_t>(L().inLoPlane); }
    int16_t InHiPlane() const { return Get<int16_t>(L().inHiPlane); }
    int16_t OutLoPlane() const { return Get<int16_t>(L().outLoPlane); }
    int16_t OutHiPlane() const { return Get<int16_t>(L().outHiPlane); }

    void SetInRect(HostRect r) { Set(L().inRect, r); }
    void SetOutRect(HostRect r) { Set(L().outRect, r); }
    void SetMaskRect(HostRect r) { Set(L().maskRect, r); }
    void SetInPlanes(int16_t lo, int16_t hi) { Set(L().inLoPlane, lo), Set(L().inHiPlane, hi); }
    void SetOutPlanes(int16_t lo, int16_t hi) { Set(L().outLoPlane, lo), Set(L().outHiPlane, hi); }
    void SetAutoMask(uint8_t value) { Set(L().autoMask, value); }

    // For hosts and tests that build a record.
    template <class T>
    void Set(std::size_t offset, const T& value) { std::memcpy(base_ + offset, &value, sizeof(T)); }
    template <class T>
    T Get(std::size_t offset) const {
        T value;
        std::memcpy(&value, base_ + offset, sizeof(T));
        return value;
    }

private:
    static constexpr const FilterRecordLayout& L() { return kFilterRecordLayout; }
    unsigned char* base_;
};

static_assert(sizeof(HostRect) == 8 && sizeof(HostPoint) == 4);

using HostHandle = void*;

// The host's memory suite.
struct HandleProcs {
    int16_t version;
    int16_t routineCount;
    HostHandle (*newProc)(int32_t size);
    void (*disposeProc)(HostHandle handle);
    int32_t (*getSizeProc)(HostHandle handle);
    int16_t (*setSizeProc)(HostHandle handle, int32_t size);
    void* (*lockProc)(HostHandle handle, uint8_t moveHigh);
    void (*unlockProc)(HostHandle handle);
    void (*recoverSpaceProc)(int32_t size);
    void (*disposeRegularProc)(HostHandle handle);
};
inline constexpr int16_t kHandleProcsVersion = 1;
inline constexpr int16_t kHandleProcsCount = 8;

using DescriptorToken = void*;
using DescriptorKey = uint32_t;  // four characters, first one in the high byte
using DescriptorType = uint32_t;

constexpr DescriptorKey FourCharCode(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// The host's scripting suites. Routines this filter never calls are kept as untyped slots.
struct ReadDescriptorProcs {
    int16_t version;
    int16_t routineCount;
    DescriptorToken (*openReadDescriptorProc)(HostHandle descriptor, DescriptorKey* keys);
    int16_t (*closeReadDescriptorProc)(DescriptorToken token);
    uint8_t (*getKeyProc)(DescriptorToken token, DescriptorKey* key, DescriptorType* type, int32_t* flags);
    int16_t (*getIntegerProc)(DescriptorToken token, int32_t* value);
    void* getFloatProc;
    void* getUnitFloatProc;
    int16_t (*getBooleanProc)(DescriptorToken token, uint8_t* value);
    void* otherProcs[11];
};
inline constexpr int16_t kReadDescriptorProcsCount = 18;

struct WriteDescriptorProcs {
    int16_t version;
    int16_t routineCount;
    DescriptorToken (*openWriteDescriptorProc)();
    int16_t (*closeWriteDescriptorProc)(DescriptorToken token, HostHandle* descriptor);
    int16_t (*putIntegerProc)(DescriptorToken token, DescriptorKey key, int32_t value);
    void* putFloatProc;
    void* putUnitFloatProc;
    int16_t (*putBooleanProc)(DescriptorToken token, DescriptorKey key, uint8_t value);
    void* otherProcs[10];
};
inline constexpr int16_t kWriteDescriptorProcsCount = 16;

struct PIDescriptorParameters {
    int16_t version;
    int16_t playInfo;    // 1: the host asks for the dialog
    int16_t recordInfo;
    HostHandle descriptor;
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};
inline constexpr int16_t kPlayDisplayDialog = 1;

static_assert(offsetof(HandleProcs, newProc) == sizeof(void*) && offsetof(HandleProcs, lockProc) == 5 * sizeof(void*));
static_assert(offsetof(ReadDescriptorProcs, getBooleanProc) == 7 * sizeof(void*));
static_assert(offsetof(WriteDescriptorProcs, putBooleanProc) == 6 * sizeof(void*));
static_assert(offsetof(PIDescriptorParameters, descriptor) == 8 &&
              offsetof(PIDescriptorParameters, readDescriptorProcs) == 8 + 2 * sizeof(void*));
