#include "controls/skin/skin_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/factory.h"

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

CSkinManager& CSkinManager::Instance() {
    static CSkinManager manager;
    return manager;
}

CSkinManager::CSkinManager() { RegisterSkinClasses(); }

CSkinManager::~CSkinManager() { DeleteComponents(); }

void CSkinManager::SetIniClass(const std::string& className) { reader_ = platform::CFactory<ISkinIni>::Create(className); }

ISkinComponent* CSkinManager::GetComponent(const std::string& className) {
    const auto found = components_.find(className);
    if (found == components_.end()) return nullptr;
    if (!found->second) found->second = platform::CFactory<ISkinComponent>::Create(className);
    ISkinComponent* component = found->second.get();
    if (!component || component->IsLoaded()) return component;
    if (builtIn_) {
        component->Unload();
        component->LoadBuiltIn();
    } else {
        component->LoadFromIni(reader_.get(), true);
    }
    return component;
}

void CSkinManager::ResetToBuiltIn() {
    currentFile_.clear();
    builtIn_ = true;
}

bool CSkinManager::LoadSkin(const std::string& fileName) {
    if (EqualIgnoringCase(fileName, currentFile_)) return true;
    DeleteComponents();
    std::string path;
    if (!reader_ || !FindSkinFile(fileName, path) || !reader_->Open(path.c_str())) return false;
    builtIn_ = false;
    currentFile_ = fileName;
    char text[256] = {};
    if (reader_->ReadString("SKIN", "Name", text, sizeof text)) displayName_ = text;
    if (reader_->ReadString("SKIN", "Author", text, sizeof text)) author_ = text;
    if (reader_->ReadString("SKIN", "Comments", text, sizeof text)) comments_ = text;
    return true;
}

void CSkinManager::RegisterComponent(const std::string& className) { components_.try_emplace(className); }

void CSkinManager::DeleteComponents() {
    for (auto& entry : components_) entry.second.reset();
}

bool CSkinManager::FindSkinFile(const std::string& name, std::string& path) const {
    const std::string candidate = folder_ + "\\" + name;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(candidate), error)) return false;
    path = candidate;
    return true;
}
