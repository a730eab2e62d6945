// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_event_queue;
struct wl_proxy;
struct wl_registry;
struct wl_compositor;
struct wl_output;
struct wl_seat;
struct wl_keyboard;
struct wl_pointer;
struct wl_surface;
struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;
struct zwlr_output_power_manager_v1;
struct zwlr_output_power_v1;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace velmora::wayland {

class Display;

// One monitor as the compositor describes it. Positions and logical sizes are in the desktop's
// logical (scaled) pixels; the mode is in device pixels.
struct Output {
    std::uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    int x = 0, y = 0;
    int logicalWidth = 0, logicalHeight = 0;  // from xdg-output; 0 until it tells
    int modeWidth = 0, modeHeight = 0;
    int refreshMilliHz = 0;
    int scale = 1;
    int transform = 0;
    bool ready = false;  // its first description is complete
    // Its power mode where the compositor tells it; on until told otherwise.
    bool poweredOff = false;
    zwlr_output_power_v1* powerAsked = nullptr;  // a question about it not yet answered
    std::string name;
    Display* display = nullptr;

    // The logical size, from the mode and scale where xdg-output is not offered.
    int width() const;
    int height() const;
};

// The connection to the compositor with the globals a saver uses, the outputs, and the seat's
// keyboard and pointer as far as the input watch needs them.
class Display {
public:
    // Connects to the named display (nullptr: WAYLAND_DISPLAY, else wayland-0) and reads the
    // globals and the outputs' first descriptions; nullptr with a message when none answers or
    // it lacks wl_compositor.
    static std::unique_ptr<Display> connect(const char* name, std::string& error);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    wp_viewporter* viewporter = nullptr;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;

    const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }
    // An output became ready or changed its description.
    std::function<void(Output&)> outputChanged;
    // An output was powered off or on.
    std::function<void(Output&)> outputPowerChanged;
    // An output is going; its objects are destroyed after the call returns.
    std::function<void(Output&)> outputRemoved;
    // The pointer entered one of our surfaces.
    std::function<void()> pointerEntered;

    // Waits up to timeoutMs for events and dispatches them; false once the connection failed.
    bool dispatch(int timeoutMs);
    bool roundtrip();
    bool failed() const;

    // Input since the last take.
    bool takeKeyCharacter();
    bool takePointerMoved();
    // The surface under the pointer (nullptr when none of ours) and the position on it.
    wl_surface* pointerSurface() const { return pointerSurface_; }
    double pointerX() const { return pointerX_; }
    double pointerY() const { return pointerY_; }
    // Hides the pointer over our surfaces from now on (and at once where it is over one).
    void setCursorHidden(bool hidden);
    // A surface of ours is being destroyed: the pointer is no longer over it.
    void forgetSurface(wl_surface* surface);

private:
    Display() = default;
    struct Listeners;
    friend struct Listeners;
    void bindGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
    void removeGlobal(std::uint32_t name);
    void addOutput(std::uint32_t name, std::uint32_t version);
    // Waits up to timeoutMs for what the compositor sends, reads it and dispatches the events of
    // queue (the default queue when null); false once the connection failed.
    bool readAndDispatch(wl_event_queue* queue, int timeoutMs);
    // Following the outputs' power (wayland_power_watch.cpp).
    struct PowerListeners;
    friend struct PowerListeners;
    void startPowerWatch(zwlr_output_power_manager_v1* manager);
    void stopPowerWatch();
    void probePower();
    int msUntilPowerProbe() const;
    bool dispatchPower();
    void forgetPower(Output& o);
    void setPoweredOff(Output& o, bool off);
    void setSeatCapabilities(std::uint32_t caps);
    void applyCursor();

    wl_registry* registry_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    wl_seat* seat_ = nullptr;
    std::uint32_t seatName_ = 0;
    std::uint32_t seatVersion_ = 0;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
    bool keyCharacter_ = false;
    bool pointerMoved_ = false;
    wl_surface* pointerSurface_ = nullptr;
    std::uint32_t enterSerial_ = 0;
    double pointerX_ = 0, pointerY_ = 0;
    bool cursorHidden_ = false;
    zwlr_output_power_manager_v1* powerManager_ = nullptr;
    wl_proxy* powerAsker_ = nullptr;  // the manager, with its answers on powerQueue_
    wl_event_queue* powerQueue_ = nullptr;
    double powerDueAt_ = 0;  // steady clock seconds
};

}  // namespace velmora::wayland
