// SPDX-License-Identifier: MIT
#include "core/random.h"

namespace velmora {

ProcessRandom& processRandom() {
    static ProcessRandom instance;
    return instance;
}

}  // namespace velmora
