// SPDX-License-Identifier: MIT
#include "scene/dialog_picture.h"

#include <utility>

#include "scene/materials.h"

namespace velmora {

// Decoding doubles as the validity test: 2x bytes that fail to decode fall through to the 1x ones,
// and density travels with whichever image won.
std::optional<DialogPicture> chooseDialogPicture(std::span<const std::byte> picture, std::span<const std::byte> dense,
                                                 double scale) {
    if (usesDensePictures(scale))
        if (auto img = decodeJpeg(dense)) return DialogPicture{std::move(*img), 2};
    if (auto img = decodeJpeg(picture)) return DialogPicture{std::move(*img), 1};
    return std::nullopt;
}

}  // namespace velmora
