// SPDX-License-Identifier: MIT
#pragma once
// The client side of the compositor's output power protocol (unstable v1), written from its
// wire format: no description of it is packaged to generate code from. Only what a saver needs
// to follow each output's power mode; it never sets one.
#include <cstdint>

struct wl_interface;
struct wl_output;
struct zwlr_output_power_manager_v1;
struct zwlr_output_power_v1;

namespace velmora::wayland::power {

extern const wl_interface managerInterface;      // the global
extern const wl_interface outputPowerInterface;  // one output's power mode

enum Mode : std::uint32_t { Off = 0, On = 1 };

struct Listener {
    // The output's mode now: sent once on creation and again at each change.
    void (*mode)(void* data, zwlr_output_power_v1* power, std::uint32_t mode);
    // The object no longer tells anything (the output went, another client controls it, or it
    // has no power control); the client destroys it.
    void (*failed)(void* data, zwlr_output_power_v1* power);
};

zwlr_output_power_v1* getOutputPower(zwlr_output_power_manager_v1* manager, wl_output* output);
int addListener(zwlr_output_power_v1* power, const Listener* listener, void* data);
void destroy(zwlr_output_power_v1* power);
void destroyManager(zwlr_output_power_manager_v1* manager);

}  // namespace velmora::wayland::power
