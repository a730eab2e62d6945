// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

namespace velmora::linux_desktop {

// Whether the machine saves power, from the system bus: UPower's OnBattery and the power
// profiles daemon's ActiveProfile ("power-saver"), read when the daemons appear and followed
// through their change signals. Never blocks: replies and signals are read when asked. No bus
// or no daemon: mains, silently.
class PowerWatch {
public:
    PowerWatch();
    ~PowerWatch();
    PowerWatch(const PowerWatch&) = delete;
    PowerWatch& operator=(const PowerWatch&) = delete;

    // Reads whatever the bus has sent since, then answers.
    bool savingPower();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::linux_desktop
