#include "UI/PNGEncoder.h"
#include "UI/Rendering/DrawingFunctions.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <vector>

namespace ui::drawing {
namespace {

struct WriteContext {
    const ByteSink* sink = nullptr;
};

// libpng reports failure by longjmp: the callbacks and the encoding function below hold only
// trivially destructible locals, and everything with a destructor belongs to writePNG.
void writeChunk(png_structp png, png_bytep data, std::size_t length) {
    const auto* context = static_cast<const WriteContext*>(png_get_io_ptr(png));
    bool ok = false;
    try {
        ok = (*context->sink)(std::span<const unsigned char>(data, length));
    } catch (...) {
        ok = false;
    }
    if (!ok) png_error(png, "output refused");
}

void flushNothing(png_structp) {}
void failSilently(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void ignoreWarning(png_structp, png_const_charp) {}

// (c × 255 / a) rounded, as a multiply and shift: one per channel of every translucent pixel.
std::array<std::uint32_t, 256> unpremultiplyFactors() {
    std::array<std::uint32_t, 256> factors{};
    for (std::uint32_t a = 1; a < 256; ++a) factors[a] = (255u * 65536u + a / 2) / a;
    return factors;
}

void unpremultiplyRow(std::span<const std::uint32_t> source, unsigned char* out,
                      const std::array<std::uint32_t, 256>& factors) {
    for (const std::uint32_t word : source) {
        const std::uint32_t a = word >> 24;
        std::uint32_t r = (word >> 16) & 0xFF;
        std::uint32_t g = (word >> 8) & 0xFF;
        std::uint32_t b = word & 0xFF;
        if (a != 255 && a != 0) {
            const std::uint32_t f = factors[a];
            r = std::min(255u, (r * f + 32768u) >> 16);
            g = std::min(255u, (g * f + 32768u) >> 16);
            b = std::min(255u, (b * f + 32768u) >> 16);
        }
        out[0] = static_cast<unsigned char>(r);
        out[1] = static_cast<unsigned char>(g);
        out[2] = static_cast<unsigned char>(b);
        out[3] = static_cast<unsigned char>(a);
        out += 4;
    }
}

bool encode(png_structp png, png_infop info, const Bitmap& bitmap, unsigned char* rowBuffer,
            const std::array<std::uint32_t, 256>& factors) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_compression_level(png, 1);
    // Run-length matching suits filtered gradients: a little faster and a fifth smaller here.
    png_set_compression_strategy(png, Z_RLE);
    // Of the single filters, UP encodes the widget quickest and smaller than SUB: backgrounds
    // change more slowly down the picture than across the glows' edges. PAETH is smaller still
    // but slower, AVG both larger and slower (bench_render_floor.cpp).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width()),
                 static_cast<png_uint_32>(bitmap.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // One point is 1/72 inch, so the image prints at the size it was drawn.
    const auto pixelsPerMetre = static_cast<png_uint_32>(std::lround(bitmap.scale() * 72.0 / 0.0254));
    png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height(); ++y) {
        unpremultiplyRow(bitmap.row(y), rowBuffer, factors);
        png_write_row(png, rowBuffer);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool writePNG(const Bitmap& bitmap, const ByteSink& sink) {
    if (!sink || bitmap.width() < 1 || bitmap.height() < 1) return false;
    WriteContext context{&sink};
    std::vector<unsigned char> rowBuffer(static_cast<std::size_t>(bitmap.width()) * 4);
    const std::array<std::uint32_t, 256> factors = unpremultiplyFactors();

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failSilently, ignoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_set_write_fn(png, &context, writeChunk, flushNothing);
    const bool ok = encode(png, info, bitmap, rowBuffer.data(), factors);
    png_destroy_write_struct(&png, &info);
    return ok;
}

}  // namespace ui::drawing
