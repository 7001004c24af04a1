// The filter's processing command: its eight parameters, and Execute, which turns them into the
// engine's noise-reduction parameters and runs the graph from the request's source into its result.
// Without a measured noise profile, Execute measures one on a patch of at most 80 × 80 pixels
// centred on the quietest spot of the source (on opaque pixels where the source has transparency).
// A failed run leaves the result a copy of the source.
// The engine reads the source's channel order from its format, so host RGB rows run as they are.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/profile.h"
#include "engine/sample_finder.h"
#include "framework/command/generic_command.h"
#include "framework/parameters/registry.h"
#include "plugin/engine_front.h"
#include "plugin/filter_settings.h"

inline constexpr int32_t kDefaultPatternSide = 80;
inline constexpr const char* kProductName = "Velmora";

struct ProfileDeleter {
    void operator()(noise_profile* profile) const { std::free(profile); }
};
using ProfilePtr = std::unique_ptr<noise_profile, ProfileDeleter>;

class CNoiseFilterCommand : public CGenericCommand {
public:
    // Registers the parameters and loads their stored values from `registry`.
    explicit CNoiseFilterCommand(IRegistryStore& registry);

    void InitParameters() override;
    // 0, 100 (engine failure or cancel), 102 (the engine ran out of memory) or 110 (no usable source).
    int32_t Execute(CCommandRequest& request) override;
    // As Execute, from engine rows into engine rows (the host's own, on a run without the dialog);
    // a failed run leaves the destination as the engine left it.
    virtual int32_t ExecuteOnRows(const rg_image& source, const rg_image& destination);
    std::string GetName() const override { return kProductName; }

    int LoadParameters() { return parameters_.LoadFromRegistry(registry_); }
    int SaveParameters() const { return parameters_.SaveToRegistry(registry_); }
    // Saves the parameters when OK changed them since the last save.
    void SaveIfChanged();
    void SetChanged(bool changed) { changed_ = changed; }
    bool Changed() const { return changed_; }

    // The automatic noise pattern: at most w × h, inside the image, centred on the quietest point.
    static IntRect GetDefaultPatternRect(const CImageBuffer& image, int32_t w, int32_t h);
    // The quietest point at least n/2 pixels inside every edge; (n/2, n/2) when none is found.
    static rg_point FindNoiseSamplePoint(const CImageBuffer& image, int32_t n);
    // The search's row callback; 0 stops it.
    static int TrackNoiseMinimum(const rg_image& rows, int32_t y);
    // The noise profile of the rectangle; null when the engine refuses the image or rectangle.
    static ProfilePtr BuildNoiseProfile(const CImageBuffer& image, const IntRect& rect);

private:
    // The profile (the stored one, or one measured on the front's source), then the graph through
    // `front`. `lastStage`: nothing threaded follows the graph on this thread's run.
    int32_t Denoise(CEngineFront& front, bool lastStage);

    IRegistryStore& registry_;
    bool changed_ = false;
};
