// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/math3d.h"
#include "scene/bitmap_font.h"
#include "scene/scene_model.h"
#include "show/burn_in_drift.h"

namespace velmora {

// The run-time record of one site. Proxy is the index of its marker in Scene::markers.
struct TWonder {
    int Proxy = -1;
    std::string Name;
    std::string Caption;
    std::string Description;
    std::int32_t Meridian = 0;
    bool Official = false;
};

struct MeridianLabel {
    int LabelText = -1;  // index in Scene::texts
    double StartTime = 0;
    std::int32_t SiteIndex = 0;
    std::int32_t OffsetY = 0;
    std::int32_t PendingY = 0;
};

// The values of ShowState::ShowPhase; 0 until start-up sets the first.
enum ShowPhaseValue : std::uint8_t {
    PhaseOrbiting = 1,
    PhaseArrived = 2,     // first second at the site, the flare's flash
    PhaseUnrolling = 3,   // second second, the panel unrolls
    PhasePresenting = 4,  // from two seconds on: fade-in, hold, fade-out
};

struct ShowState {
    bool PreviewMode = false;
    std::uint8_t ShowPhase = 0;
    std::int32_t CurrentWonder = 0;
    std::int32_t WonderCount = 0;
    std::vector<TWonder> Zuruzod;
    double SiteTime = 0;
    std::int32_t ShowSeconds = 0;
    std::int32_t OrbitRate = 0;
    bool ShowFPS = false;
    double OrbitSpeed = 0;
    double OrbitThrottle = 0;
    std::int32_t CalloutX = 0, CalloutY = 0;
    double HudRefreshTimer = 0, BannerTimer = 0;
    double SiteFlareStart = 0;
    std::uint8_t LabelFrameCounter = 0;
    std::int32_t LastLabelMeridian = 0;
    std::array<MeridianLabel, 7> MeridianLabels{};  // entries 1..7 live at 0..6
    std::array<std::uint8_t, 7> LabelOrder{};       // entry numbers 1..7
    std::uint8_t NextLabelSlot = 0;
    // Ours: how far burn-in care has moved the still HUD parts from their designed place.
    HudOffset HudDrift;
};

// Indices of the named run-time HUD objects in the scene; -1 until start-up creates them.
struct HudHandles {
    int GLFPSText = -1, GLTimeText = -1, GLCountdownText = -1, GLSpeedMultText = -1;
    int BannerText = -1, TitleText = -1, StatusText = -1, DescriptionText = -1, CaptionText = -1;
    int velmora = -1, WonderPictureSprite = -1, WonderIcoSprite = -1, SpriteInPreview = -1;
};

// What the frame step needs from outside the show: the clock and the window.
class FrameHost {
public:
    virtual ~FrameHost() = default;
    virtual void UpdateEarthTurn() = 0;
    virtual std::string localTimeText() = 0;
    virtual void setCaption(const std::string& caption) = 0;
};

// Frame-rate statistics of the viewer: the app counts the frames drawn and the seconds stepped;
// the HUD refresh reads and resets them about once a second.
struct FrameStats {
    int frames = 0;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? frames / seconds : 0; }
    void reset() {
        frames = 0;
        seconds = 0;
    }
};

// The main window's state: its scene, the show record, the fonts and the HUD handles.
struct MainForm {
    Scene scene = makeDeclaredScene();
    ShowState state;
    HudHandles hud;
    FrameStats frameStats;
    BitmapFont GLStoredBitmapFont2, GLStoredBitmapFont3, GLStoredBitmapFont4;
    Vec2 DetailScale{1, 1};
    std::string caption = "Form1";
    // Whether the show draws gentle flashes only (photosensitive viewers).
    bool noFlash = false;
    // Burn-in care: the still HUD parts (clock, frame rate, logo, banner) move to a new place
    // near their designed one now and then (ShowState::HudDrift).
    bool burnInCare = false;

    // The one check of a HUD handle: nullptr for a handle start-up did not fill, or any other
    // that names no object of the scene, so a frame leaves that object out instead of failing.
    HudText* textAt(int handle) { return scene.textAt(handle); }
    const HudText* textAt(int handle) const { return scene.textAt(handle); }
    HudSprite* spriteAt(int handle) { return scene.spriteAt(handle); }
    const HudSprite* spriteAt(int handle) const { return scene.spriteAt(handle); }
    // For a handle start-up has just made: the same check, and std::out_of_range when it fails.
    HudText& text(int handle) { return mustExist(textAt(handle)); }
    HudSprite& sprite(int handle) { return mustExist(spriteAt(handle)); }

private:
    template <class T>
    static T& mustExist(T* object) {
        if (!object) throw std::out_of_range("HUD handle names no object");
        return *object;
    }
};

}  // namespace velmora
