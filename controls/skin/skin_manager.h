// The one registry of skin components in the process: a name is registered once, its component is
// made by class name on first request and loaded with the built-in art (or, once a skin file were
// chosen, through the skin-file reader). Skin files are never chosen in this product; the file
// operations exist and fail. User-interface thread only; nothing is locked.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "controls/skin/skin_components.h"

class CSkinManager {
public:
    static CSkinManager& Instance();

    CSkinManager();
    CSkinManager(const CSkinManager&) = delete;
    CSkinManager& operator=(const CSkinManager&) = delete;
    virtual ~CSkinManager();

    // Replaces the skin-file reader with a new object of the named class (none for an unknown name).
    virtual void SetIniClass(const std::string& className);
    // None for a name never registered or a class that cannot be made; loads its art when unloaded.
    virtual ISkinComponent* GetComponent(const std::string& className);
    // Components already loaded stay loaded.
    virtual void ResetToBuiltIn();
    virtual bool LoadSkin(const std::string& fileName);
    virtual void RegisterComponent(const std::string& className);
    // Deletes every component, keeping the names.
    virtual void DeleteComponents();
    bool FindSkinFile(const std::string& name, std::string& path) const;

    bool IsBuiltIn() const { return builtIn_; }
    const std::string& DisplayName() const { return displayName_; }

private:
    std::map<std::string, std::unique_ptr<ISkinComponent>> components_;
    std::unique_ptr<ISkinIni> reader_;
    std::string displayName_ = "Default";
    std::string author_;
    std::string comments_;
    std::string folder_;
    std::string currentFile_;
    bool builtIn_ = true;
};
