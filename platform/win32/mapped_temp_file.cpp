#include "platform/mapped_temp_file.h"

#include <atomic>
#include <cwchar>
#include <windows.h>

namespace platform {
namespace {

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                        nullptr);
    return result;
}

std::wstring ToWide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::wstring TempFolderWide() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder = length > 0 && length <= MAX_PATH ? std::wstring(buffer, length) : L".\\";
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

std::string TempFolder() { return ToUtf8(TempFolderWide()); }

CMappedTempFile::~CMappedTempFile() { Close(); }

bool CMappedTempFile::Create(const char* prefix, std::uint64_t mappingSize) {
    Close();
    // A name of our own, created only if new: the system's temp-name helper keeps three prefix letters.
    static std::atomic<unsigned> serial{0};
    const std::wstring folder = TempFolderWide();
    const std::wstring widePrefix = ToWide(prefix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t unique[32];
        swprintf(unique, 32, L"%lX%04X.tmp", GetCurrentProcessId() & 0xFFFFF, serial++ & 0xFFFF);
        const std::wstring path = folder + widePrefix + unique;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        file_ = reinterpret_cast<std::intptr_t>(file);
        path_ = ToUtf8(path);
        open_ = true;
        if (!MakeMapping(mappingSize)) {
            Close();
            return false;
        }
        return true;
    }
    return false;
}

bool CMappedTempFile::MakeMapping(std::uint64_t mappingSize) {
    if (mappingSize == 0) return false;
    HANDLE mapping = CreateFileMappingW(AsHandle(file_), nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(mappingSize >> 32), static_cast<DWORD>(mappingSize),
                                        nullptr);
    if (!mapping) return false;
    mapping_ = reinterpret_cast<std::intptr_t>(mapping);
    mappingSize_ = mappingSize;
    return true;
}

void CMappedTempFile::CloseMapping() {
    if (mapping_) CloseHandle(AsHandle(mapping_));
    mapping_ = 0;
    mappingSize_ = 0;
}

bool CMappedTempFile::Resize(std::uint64_t mappingSize) {
    if (!open_) return false;
    // The new mapping is made while the old one still holds the file, so a failure keeps it.
    const std::intptr_t old = mapping_;
    const std::uint64_t oldSize = mappingSize_;
    if (!MakeMapping(mappingSize)) {
        mapping_ = old;
        mappingSize_ = oldSize;
        return false;
    }
    if (old) CloseHandle(AsHandle(old));
    return true;
}

void* CMappedTempFile::MapView(std::uint64_t offset, std::size_t length) {
    if (!open_ || !mapping_ || length == 0 || offset % MappingGranularity != 0 || offset + length > mappingSize_)
        return nullptr;
    return MapViewOfFile(AsHandle(mapping_), FILE_MAP_ALL_ACCESS, static_cast<DWORD>(offset >> 32),
                         static_cast<DWORD>(offset), length);
}

void CMappedTempFile::UnmapView(void* view, std::size_t) {
    if (view) UnmapViewOfFile(view);
}

void CMappedTempFile::Close() {
    if (!open_) return;
    CloseMapping();
    CloseHandle(AsHandle(file_));
    DeleteFileW(ToWide(path_).c_str());
    file_ = -1;
    path_.clear();
    open_ = false;
}

}  // namespace platform
