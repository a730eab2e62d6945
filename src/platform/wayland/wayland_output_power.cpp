// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_output_power.h"

#include <wayland-client.h>

namespace velmora::wayland::power {

namespace {

// Opcodes are the messages' places in these tables; the order is the protocol's.
// Not const: wl_message takes a plain pointer to them.
const wl_interface* kGetOutputPowerTypes[] = {&outputPowerInterface, &wl_output_interface};
const wl_interface* kNoTypes[] = {nullptr};

const wl_message kManagerRequests[] = {
    {"get_output_power", "no", kGetOutputPowerTypes},
    {"destroy", "", kNoTypes},
};
enum ManagerRequest : std::uint32_t { GetOutputPower = 0, DestroyManager = 1 };

// set_mode is listed only to keep the opcodes right: the saver never asks for a mode.
const wl_message kPowerRequests[] = {
    {"set_mode", "u", kNoTypes},
    {"destroy", "", kNoTypes},
};
enum PowerRequest : std::uint32_t { DestroyPower = 1 };

const wl_message kPowerEvents[] = {
    {"mode", "u", kNoTypes},
    {"failed", "", kNoTypes},
};

wl_proxy* proxy(auto* object) { return reinterpret_cast<wl_proxy*>(object); }

}  // namespace

const wl_interface managerInterface = {"zwlr_output_power_manager_v1", 1, 2, kManagerRequests, 0, nullptr};
const wl_interface outputPowerInterface = {"zwlr_output_power_v1", 1, 2, kPowerRequests, 2, kPowerEvents};

zwlr_output_power_v1* getOutputPower(zwlr_output_power_manager_v1* manager, wl_output* output) {
    wl_proxy* m = proxy(manager);
    return reinterpret_cast<zwlr_output_power_v1*>(wl_proxy_marshal_flags(
        m, GetOutputPower, &outputPowerInterface, wl_proxy_get_version(m), 0, nullptr, output));
}

int addListener(zwlr_output_power_v1* power, const Listener* listener, void* data) {
    static_assert(sizeof(Listener) == 2 * sizeof(void (*)()), "one slot per event, in the protocol's order");
    return wl_proxy_add_listener(proxy(power), reinterpret_cast<void (**)(void)>(const_cast<Listener*>(listener)),
                                 data);
}

void destroy(zwlr_output_power_v1* power) {
    wl_proxy* p = proxy(power);
    wl_proxy_marshal_flags(p, DestroyPower, nullptr, wl_proxy_get_version(p), WL_MARSHAL_FLAG_DESTROY);
}

void destroyManager(zwlr_output_power_manager_v1* manager) {
    wl_proxy* m = proxy(manager);
    wl_proxy_marshal_flags(m, DestroyManager, nullptr, wl_proxy_get_version(m), WL_MARSHAL_FLAG_DESTROY);
}

}  // namespace velmora::wayland::power
