#include "platform/mapped_temp_file.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::string TempFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder && *folder ? folder : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

CMappedTempFile::~CMappedTempFile() { Close(); }

bool CMappedTempFile::Create(const char* prefix, std::uint64_t mappingSize) {
    Close();
    std::string name = TempFolder() + prefix + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int descriptor = mkstemp(buffer.data());
    if (descriptor < 0) return false;
    file_ = descriptor;
    path_ = buffer.data();
    open_ = true;
    if (!MakeMapping(mappingSize)) {
        Close();
        return false;
    }
    return true;
}

bool CMappedTempFile::MakeMapping(std::uint64_t mappingSize) {
    if (mappingSize > static_cast<std::uint64_t>(INT64_MAX)) return false;
    if (ftruncate(static_cast<int>(file_), static_cast<off_t>(mappingSize)) != 0) return false;
    mappingSize_ = mappingSize;
    return true;
}

void CMappedTempFile::CloseMapping() { mappingSize_ = 0; }

bool CMappedTempFile::Resize(std::uint64_t mappingSize) {
    // A failed truncation leaves the file as it was.
    return open_ && MakeMapping(mappingSize);
}

void* CMappedTempFile::MapView(std::uint64_t offset, std::size_t length) {
    if (!open_ || length == 0 || offset % MappingGranularity != 0 || offset + length > mappingSize_) return nullptr;
    void* view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(file_),
                      static_cast<off_t>(offset));
    return view == MAP_FAILED ? nullptr : view;
}

void CMappedTempFile::UnmapView(void* view, std::size_t length) {
    if (view) munmap(view, length);
}

void CMappedTempFile::Close() {
    if (!open_) return;
    CloseMapping();
    close(static_cast<int>(file_));
    unlink(path_.c_str());
    file_ = -1;
    path_.clear();
    open_ = false;
}

}  // namespace platform
