// SPDX-License-Identifier: MIT
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/image_decoder.h"

namespace velmora {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr) {}  // corrupt-data warnings are not ours to print

constexpr int kMaxSide = 8192;

// Kept free of objects with destructors between setjmp and longjmp.
bool decodeInto(const unsigned char* data, unsigned long size, RgbImage* out) {
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    err.base.output_message = onMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
        info.image_height > kMaxSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->pixels.resize(static_cast<std::size_t>(out->width) * out->height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->pixels.data() + static_cast<std::size_t>(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // The library patches over a cut-off or damaged stream with grey and only warns; such a
    // picture is not the one we carry, so the material takes its untextured fallback instead.
    const bool intact = err.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return intact;
}

}  // namespace

std::optional<RgbImage> decodeJpeg(std::span<const std::byte> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    RgbImage img;
    if (!decodeInto(reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<unsigned long>(bytes.size()), &img))
        return std::nullopt;
    return img;
}

}  // namespace velmora
