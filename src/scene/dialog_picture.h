// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <optional>
#include <span>

#include "platform/image_decoder.h"

namespace velmora {

// The settings dialog's picture as a window of the given scale (its DPI / 96) shows it: from
// kDensePictureScale on the 2x picture when it decodes, else the 1x one (the 2x bytes are not
// even decoded for a window of usual density). density is the picture's pixels per dialog
// pixel, so the window shows it at width / density * scale. Nullopt when neither decodes.
struct DialogPicture {
    RgbImage image;
    int density = 1;
};
std::optional<DialogPicture> chooseDialogPicture(std::span<const std::byte> picture, std::span<const std::byte> dense,
                                                 double scale);

}  // namespace velmora
