// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/view/png_picture.h"

#include <shlwapi.h>
#include <wincodec.h>

#include <vector>

#include "platform/win32/com_ptr.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// The resource's bytes as a stream the decoder reads.
ComPtr<IStream> resourceStream(const std::wstring& name) {
  // A null module name means the running executable itself, so the picture is looked up among its
  // own resources.
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, name.c_str(), rcDataType());
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr || size == 0) return {};
  // SHCreateMemStream copies the bytes into the stream, which therefore does not depend on the
  // resource's memory.
  return ComPtr<IStream>(SHCreateMemStream(static_cast<const BYTE*>(bytes), size));
}

}  // namespace

// Each step feeds the next: stream, decoder, first frame, converter, pixel buffer, bitmap. COM
// must already be initialised on the calling thread, or creating the factory fails and the result
// is null.
HBITMAP loadPngResource(const std::wstring& name, COLORREF background) {
  const ComPtr<IStream> stream = resourceStream(name);
  if (!stream) return nullptr;
  ComPtr<IWICImagingFactory> factory;
  if (failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.put())))) {
    return nullptr;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  // Metadata is cached on demand, so the decoder may go back to the stream later: the stream stays
  // alive until the function returns.
  if (failed(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put()))) {
    return nullptr;
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  if (failed(decoder->GetFrame(0, frame.put()))) return nullptr;
  ComPtr<IWICFormatConverter> converter;
  if (failed(factory->CreateFormatConverter(converter.put()))) return nullptr;
  // Whatever the PNG's own pixel format, the result is four bytes a pixel in the order blue,
  // green, red, alpha, with colours not yet multiplied by alpha. The blend below counts on both.
  if (failed(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return nullptr;
  }
  UINT width = 0;
  UINT height = 0;
  converter->GetSize(&width, &height);
  if (width == 0 || height == 0) return nullptr;
  // Four bytes a pixel keep each row a multiple of four, as a DIB requires, so buffer and bitmap
  // share one layout without padding: 3 pixels make 12 bytes.
  const UINT stride = width * 4;
  std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * height);
  if (failed(converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()), pixels.data()))) return nullptr;

  // A static control draws the bitmap as it is: lay the picture on the background here.
  const unsigned backRed = GetRValue(background);
  const unsigned backGreen = GetGValue(background);
  const unsigned backBlue = GetBValue(background);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const unsigned alpha = pixels[i + 3];
    // Weighted mean of picture and background: front 200 on back 100 at alpha 128 gives (25600 +
    // 12700) / 255 = 150. Alpha 0 leaves the background, 255 the picture.
    const auto blend = [alpha](unsigned front, unsigned back) {
      return static_cast<BYTE>((front * alpha + back * (255 - alpha)) / 255);
    };
    pixels[i] = blend(pixels[i], backBlue);
    pixels[i + 1] = blend(pixels[i + 1], backGreen);
    pixels[i + 2] = blend(pixels[i + 2], backRed);
    pixels[i + 3] = 255;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  // The decoded rows start at the top; a positive height would show the picture upside down.
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The pixel memory belongs to the bitmap and goes with it when the bitmap is deleted.
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return nullptr;
  std::copy(pixels.begin(), pixels.end(), static_cast<BYTE*>(bits));
  return bitmap;
}

}  // namespace win32
