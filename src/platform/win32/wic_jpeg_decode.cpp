// SPDX-License-Identifier: MIT
// decodeJpeg on Windows: the Windows Imaging Component decodes from memory.
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <limits>

#include "platform/image_decoder.h"

namespace velmora {

namespace {

constexpr UINT kMaxSide = 8192;

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* get() const { return p_; }
    T** put() { return &p_; }
    T* operator->() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM for this thread for the length of one decode; balanced only when this call started it.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // RPC_E_CHANGED_MODE still leaves COM usable, in the thread's other model.
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

}  // namespace

std::optional<RgbImage> decodeJpeg(std::span<const std::byte> bytes) {
    // Only JPEG is accepted, as on every other platform: the start-of-image marker comes first.
    if (bytes.size() < 4 || bytes.size() > std::numeric_limits<DWORD>::max() ||
        bytes[0] != std::byte{0xFF} || bytes[1] != std::byte{0xD8} || bytes[2] != std::byte{0xFF})
        return std::nullopt;
    ComScope com;
    if (!com.usable()) return std::nullopt;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.put()))))
        return std::nullopt;
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<std::byte*>(bytes.data())),
                                            static_cast<DWORD>(bytes.size()))))
        return std::nullopt;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.put())) ||
        FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)))
        return std::nullopt;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.put()))) return std::nullopt;
    UINT width = 0, height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 || width > kMaxSide ||
        height > kMaxSide)
        return std::nullopt;
    ComPtr<IWICBitmapSource> rgb;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat24bppRGB, frame.get(), rgb.put()))) return std::nullopt;
    RgbImage img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    const UINT stride = width * 3;
    img.pixels.resize(static_cast<std::size_t>(stride) * height);
    // The pixels are only produced here, so a truncated or corrupt stream fails at this call.
    if (FAILED(rgb->CopyPixels(nullptr, stride, static_cast<UINT>(img.pixels.size()), img.pixels.data())))
        return std::nullopt;
    return img;
}

}  // namespace velmora
