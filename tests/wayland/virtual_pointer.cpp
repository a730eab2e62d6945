// SPDX-License-Identifier: MIT
// Gives a headless compositor's seat a pointer device (it has none without input hardware, so
// clients get no wl_pointer) and keeps it until stdin closes. Moves come from the compositor's
// own cursor commands.
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

wl_seat* gSeat = nullptr;
zwlr_virtual_pointer_manager_v1* gManager = nullptr;

void global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
    if (!std::strcmp(iface, wl_seat_interface.name) && !gSeat)
        gSeat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
    else if (!std::strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name))
        gManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{global, globalRemove};

}  // namespace

int main() {
    wl_display* d = wl_display_connect(nullptr);
    if (!d) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry* r = wl_display_get_registry(d);
    wl_registry_add_listener(r, &kRegistry, nullptr);
    wl_display_roundtrip(d);
    if (!gManager) {
        std::fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* p = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(gManager, gSeat);
    wl_display_roundtrip(d);
    std::printf("ready\n");
    std::fflush(stdout);
    char buf[64];
    while (read(0, buf, sizeof buf) > 0) {
    }
    zwlr_virtual_pointer_v1_destroy(p);
    wl_display_roundtrip(d);
    wl_display_disconnect(d);
    return 0;
}
