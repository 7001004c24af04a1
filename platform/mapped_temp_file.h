// A temporary file in the system's temporary folder, mapped into memory in views.
// The file's name starts with a caller-chosen prefix; the file is deleted when the object closes,
// so a failed set-up or a forgotten object leaves nothing behind. Views are unmapped by the caller
// before the mapping is resized or closed. View offsets are multiples of MappingGranularity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Offsets of views must be multiples of this (64 KiB on every system we run on).
inline constexpr std::uint64_t MappingGranularity = 65536;

// The system's temporary folder, with a trailing separator, as UTF-8.
std::string TempFolder();

class CMappedTempFile {
public:
    CMappedTempFile() = default;
    CMappedTempFile(const CMappedTempFile&) = delete;
    CMappedTempFile& operator=(const CMappedTempFile&) = delete;
    ~CMappedTempFile();

    // Creates the file (a fresh unique name) and a read-write mapping of `mappingSize` bytes.
    // On failure everything is closed, the file deleted, and false returned.
    bool Create(const char* prefix, std::uint64_t mappingSize);

    // Replaces the mapping by one of the new size; the file's bytes up to the smaller size stay.
    // No view may be mapped. On failure the old mapping stays as it was and false is returned.
    bool Resize(std::uint64_t mappingSize);

    // Maps `length` bytes from `offset`; null on failure.
    void* MapView(std::uint64_t offset, std::size_t length);
    void UnmapView(void* view, std::size_t length);

    // Closes the mapping and the file and deletes it.
    void Close();

    bool IsOpen() const { return open_; }
    const std::string& Path() const { return path_; }  // UTF-8; empty when closed
    std::uint64_t MappingSize() const { return mappingSize_; }

private:
    bool MakeMapping(std::uint64_t mappingSize);
    void CloseMapping();

    bool open_ = false;
    std::string path_;
    std::uint64_t mappingSize_ = 0;
    std::intptr_t file_ = -1;    // Windows: file handle; POSIX: descriptor
    [[maybe_unused]] std::intptr_t mapping_ = 0;  // Windows: mapping handle; unused on POSIX
};

}  // namespace platform
