#include "UI/Rendering/Cairo/CairoSmoothLayers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "UI/Rendering/Cairo/CairoSupport.h"

namespace ui::cairo {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Fractions of the resolution tried, coarsest first.
constexpr std::array<int, 2> kFactors{4, 2};
// Linear interpolation between samples `factor` pixels apart is off by at most factor / 2 times
// the steepest change per pixel (at a stop, where the change turns): the most allowed, in 8-bit
// levels, before the picture is rounded to them.
constexpr double kMaxInterpolationError = 1.5;
// Smaller areas are as quick to draw directly.
constexpr double kMinDevicePixels = 64.0 * 64.0;
// The pictures kept per thread: a host's sizes and appearances at one or two scales.
constexpr std::size_t kCacheEntries = 4;
constexpr double kMaxCachedPixels = 4.0 * 1024 * 1024;  // their samples together, 16 MB

// The axis-aligned rectangle `path` outlines once round: one figure of straight edges, each along
// a side of the figure's bounding box, enclosing all of it.
std::optional<Rect> rectangleOf(const Path& path) {
    const std::vector<PathElement>& elements = path.elements;
    if (elements.size() < 4 || elements.front().kind != PathElement::Kind::moveTo) return std::nullopt;
    std::vector<Point> corners;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const PathElement& element = elements[i];
        const PathElement::Kind expected = i == 0 ? PathElement::Kind::moveTo : PathElement::Kind::lineTo;
        if (element.kind == PathElement::Kind::close && i + 1 == elements.size()) break;
        if (element.kind != expected || !isFinite(element.points[0])) return std::nullopt;
        corners.push_back(element.points[0]);
    }
    const auto [minX, maxX] =
        std::minmax_element(corners.begin(), corners.end(), [](Point a, Point b) { return a.x < b.x; });
    const auto [minY, maxY] =
        std::minmax_element(corners.begin(), corners.end(), [](Point a, Point b) { return a.y < b.y; });
    const Rect box{minX->x, minY->y, maxX->x - minX->x, maxY->y - minY->y};
    if (!(box.width > 0) || !(box.height > 0)) return std::nullopt;
    double twiceArea = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point a = corners[i];
        const Point b = corners[(i + 1) % corners.size()];
        const bool alongSide = (a.x == b.x && (a.x == box.minX() || a.x == box.maxX())) ||
                               (a.y == b.y && (a.y == box.minY() || a.y == box.maxY()));
        if (!alongSide) return std::nullopt;
        twiceArea += a.x * b.y - b.x * a.y;
    }
    const double area = box.width * box.height;
    if (std::abs(std::abs(twiceArea) / 2 - area) > 1e-9 * area) return std::nullopt;
    return box;
}

// The steepest change of a premultiplied channel along a gradient of `length` user units, in
// 8-bit levels per unit; infinite for a hard stop.
double steepness(const std::vector<GradientStop>& stops, double length) {
    double steepest = 0;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const RGBA& a = stops[i].color;
        const RGBA& b = stops[i + 1].color;
        const double colour =
            std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
        const double change = colour * std::max(a.alpha, b.alpha) + std::abs(a.alpha - b.alpha);
        if (change == 0) continue;
        const double span = (stops[i + 1].location - stops[i].location) * length;
        if (!(span > 0)) return kInfinity;
        steepest = std::max(steepest, change * 255 / span);
    }
    return steepest;
}

// A paint as it is drawn in the state in force, and how steep it is; nothing for a paint that is
// not smooth.
struct SmoothPaint {
    Paint paint;
    double steepness = 0;  // levels per user unit
};

std::optional<SmoothPaint> smoothPaint(const Paint& paint, const PaintColors& colors) {
    if (const auto* solid = std::get_if<RGBA>(&paint)) return SmoothPaint{colors.resolved(*solid), 0};
    if (const auto* linear = std::get_if<LinearPaint>(&paint)) {
        LinearPaint resolved = *linear;
        resolved.stops = colors.resolved(linear->stops);
        const double length = std::hypot(linear->end.x - linear->start.x, linear->end.y - linear->start.y);
        const double steep = steepness(resolved.stops, length);
        if (!std::isfinite(steep)) return std::nullopt;
        return SmoothPaint{std::move(resolved), steep};
    }
    if (const auto* radial = std::get_if<RadialPaint>(&paint)) {
        RadialPaint resolved = *radial;
        resolved.stops = colors.resolved(radial->stops);
        // Equal radii paint the last colour everywhere.
        const double length = std::abs(radial->endRadius - radial->startRadius);
        const double steep = length == 0 ? 0 : steepness(resolved.stops, length);
        if (!std::isfinite(steep)) return std::nullopt;
        return SmoothPaint{std::move(resolved), steep};
    }
    return std::nullopt;
}

// Device pixels per user unit in the direction `matrix` shrinks most: its smaller singular value.
double smallestStretch(const cairo_matrix_t& m) {
    const double sum = m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy;
    const double determinant = m.xx * m.yy - m.xy * m.yx;
    const double root = std::sqrt(std::max(0.0, sum * sum - 4 * determinant * determinant));
    return std::sqrt(std::max(0.0, (sum - root) / 2));
}

// The whole device pixels the fill of `rect` can touch under the clip in force.
struct DeviceBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DeviceBox&, const DeviceBox&) = default;
};

std::optional<DeviceBox> deviceBox(cairo_t* cr, const Rect& rect) {
    const std::optional<DeviceBounds> bounds =
        clippedDeviceBounds(cr, rect.minX(), rect.minY(), rect.maxX(), rect.maxY());
    if (!bounds) return std::nullopt;
    const auto [minX, minY, maxX, maxY] = *bounds;
    constexpr double kMaxSide = 1 << 15;
    if (!(minX > -kMaxSide) || !(minY > -kMaxSide) || !(maxX < kMaxSide) || !(maxY < kMaxSide)) {
        return std::nullopt;
    }
    const DeviceBox box{static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY)),
                        static_cast<int>(std::ceil(maxX) - std::floor(minX)),
                        static_cast<int>(std::ceil(maxY) - std::floor(minY))};
    if (box.width < 1 || box.height < 1) return std::nullopt;
    return box;
}

// What the picture of a run depends on: the layers as drawn, the place and the fraction.
struct PictureKey {
    Affine matrix;
    Path outline;
    std::vector<Paint> paints;
    DeviceBox box;
    int factor = 1;
    friend bool operator==(const PictureKey&, const PictureKey&) = default;
};

double pixelsOf(const DeviceBox& box) {
    return static_cast<double>(box.width) * box.height;
}

// The samples of a picture: the box at 1/factor, and a margin of one sample all round.
DeviceBox samplesOf(const PictureKey& key) {
    const int factor = key.factor;
    return DeviceBox{0, 0, (key.box.width + factor - 1) / factor + 2,
                     (key.box.height + factor - 1) / factor + 2};
}

struct Picture {
    PictureKey key;
    SurfacePtr samples;  // drawPicture's
    SurfacePtr full;     // the samples scaled up to the box, once the picture is drawn again

    [[nodiscard]] double pixels() const {
        return pixelsOf(samplesOf(key)) + (full != nullptr ? pixelsOf(key.box) : 0);
    }
};

class PictureCache {
  public:
    // The picture kept for `key`, made the most recently used one.
    Picture* find(const PictureKey& key) {
        const auto found = std::find_if(pictures_.begin(), pictures_.end(),
                                        [&key](const Picture& picture) { return picture.key == key; });
        if (found == pictures_.end()) return nullptr;
        std::rotate(pictures_.begin(), found, found + 1);
        return &pictures_.front();
    }

    // Keeps a picture of at most kMaxCachedPixels as the most recently used one.
    void keep(Picture picture) {
        pictures_.insert(pictures_.begin(), std::move(picture));
        trim();
    }

    // Lets go of the least recently used pictures until those kept fit; the first one fits alone.
    void trim() {
        double pixels = 0;
        std::size_t kept = 0;
        while (kept < pictures_.size() && kept < kCacheEntries &&
               pixels + pictures_[kept].pixels() <= kMaxCachedPixels) {
            pixels += pictures_[kept].pixels();
            ++kept;
        }
        pictures_.resize(kept);
    }

  private:
    std::vector<Picture> pictures_;
};

PictureCache& threadCache() {
    thread_local PictureCache cache;
    return cache;
}

// Device pixel (x, y) of the box, as a sample of the picture.
cairo_matrix_t deviceToSamples(const PictureKey& key) {
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, 1.0 / key.factor, 1.0 / key.factor);
    cairo_matrix_translate(&matrix, key.factor - key.box.x, key.factor - key.box.y);
    return matrix;
}

// The layers at 1/factor of the resolution, over a margin of one sample all round (samplesOf), each
// painted over the whole surface: beyond the rectangle the samples continue the gradients, so scaling up
// is as good at its edges as inside. Device pixel (x, y) is sample ((x - box.x + factor) / factor,
// ...), sample centres on the centres of the pixels they stand for.
SurfacePtr drawPicture(std::span<const DisplayCommand> layers, const PaintColors& colors,
                       const PictureKey& key) {
    const DeviceBox samples = samplesOf(key);
    const int width = samples.width;
    const int height = samples.height;
    SurfacePtr reduced(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(reduced.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_t* rcr = cairo_create(reduced.get());
    const cairo_matrix_t toSamples = deviceToSamples(key);
    const cairo_matrix_t device = toCairo(key.matrix);
    cairo_matrix_t userToSamples;
    cairo_matrix_multiply(&userToSamples, &device, &toSamples);
    cairo_set_matrix(rcr, &userToSamples);
    const auto wholeSurface = [rcr, width, height] {
        cairo_save(rcr);
        cairo_identity_matrix(rcr);
        cairo_rectangle(rcr, 0, 0, width, height);
        cairo_restore(rcr);
    };
    for (const DisplayCommand& layer : layers) {
        paintOutline(rcr, std::get<FillCommand>(layer).paint, Operation::fill, wholeSurface, colors, 1);
    }
    const bool drawn = cairo_status(rcr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(rcr);
    if (!drawn) return nullptr;
    cairo_surface_flush(reduced.get());
    return reduced;
}

// Fills the path appended to `cr` with `image`, whose pixels `deviceToImage` finds for the
// device's.
void fillWith(cairo_t* cr, cairo_surface_t* image, const cairo_matrix_t& deviceToImage,
              cairo_filter_t filter) {
    const PatternPtr pattern(cairo_pattern_create_for_surface(image));
    cairo_pattern_set_matrix(pattern.get(), &deviceToImage);
    cairo_pattern_set_filter(pattern.get(), filter);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_identity_matrix(cr);  // the path stays where it was appended
    cairo_set_source(cr, pattern.get());
    cairo_fill(cr);
    cairo_restore(cr);
}

// The samples scaled up bilinearly to the box, the box's top left at the origin: the pixels
// filling with the samples gives, ready to be copied.
SurfacePtr scaledUp(cairo_surface_t* samples, const PictureKey& key) {
    SurfacePtr full(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.box.width, key.box.height));
    if (cairo_surface_status(full.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_t* fcr = cairo_create(full.get());
    cairo_rectangle(fcr, 0, 0, key.box.width, key.box.height);
    cairo_set_operator(fcr, CAIRO_OPERATOR_SOURCE);
    cairo_matrix_t pictureToSamples = deviceToSamples(key);
    cairo_matrix_translate(&pictureToSamples, key.box.x, key.box.y);  // picture pixel p is device p + box
    fillWith(fcr, samples, pictureToSamples, CAIRO_FILTER_BILINEAR);
    const bool scaled = cairo_status(fcr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(fcr);
    if (!scaled) return nullptr;
    cairo_surface_flush(full.get());
    return full;
}

}  // namespace

std::size_t paintSmoothLayers(cairo_t* cr, std::span<const DisplayCommand> commands,
                              const PaintColors& colors) {
    // 1. The run: fills of one rectangle in smooth paints, at least one a gradient.
    const auto* first = commands.empty() ? nullptr : std::get_if<FillCommand>(&commands.front());
    if (first == nullptr) return 0;
    const std::optional<Rect> rect = rectangleOf(first->path);
    if (!rect) return 0;
    PictureKey key;
    key.outline = first->path;
    double steepness = 0;
    bool gradient = false;
    std::size_t count = 0;
    for (const DisplayCommand& command : commands) {
        const auto* fill = std::get_if<FillCommand>(&command);
        if (fill == nullptr || fill->path != first->path) break;
        std::optional<SmoothPaint> smooth = smoothPaint(fill->paint, colors);
        if (!smooth) break;
        gradient = gradient || !std::holds_alternative<RGBA>(smooth->paint);
        steepness += smooth->steepness;
        key.paints.push_back(std::move(smooth->paint));
        ++count;
    }
    if (!gradient) return 0;

    // 2. Where it lands, and the coarsest fraction of the resolution that would not show.
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    const std::optional<DeviceBox> box = deviceBox(cr, *rect);
    if (!box || pixelsOf(*box) < kMinDevicePixels) return 0;
    const double stretch = smallestStretch(matrix);
    if (!(stretch > 0)) return 0;
    const double perPixel = steepness / stretch;
    const auto factor = std::find_if(kFactors.begin(), kFactors.end(), [perPixel](int f) {
        return f / 2.0 * perPixel <= kMaxInterpolationError;
    });
    if (factor == kFactors.end()) return 0;
    key.matrix = fromCairo(matrix);
    key.box = *box;
    key.factor = *factor;

    // 3. The picture kept from an earlier drawing, or drawn now. Drawn again, it is kept at the
    //    full resolution too, where filling with it is a copy; not before, since in a process
    //    that draws once the full picture would only add its size to the memory drawing takes.
    PictureCache& cache = threadCache();
    SurfacePtr uncached;  // too large to keep: drawn all the same
    cairo_surface_t* samples = nullptr;
    cairo_surface_t* full = nullptr;
    if (Picture* kept = cache.find(key)) {
        if (kept->full == nullptr && kept->pixels() + pixelsOf(key.box) <= kMaxCachedPixels) {
            kept->full = scaledUp(kept->samples.get(), key);
            cache.trim();
        }
        samples = kept->samples.get();
        full = kept->full.get();
    } else {
        SurfacePtr drawn = drawPicture(commands.subspan(0, count), colors, key);
        if (!drawn) return 0;
        samples = drawn.get();
        if (pixelsOf(samplesOf(key)) <= kMaxCachedPixels) {
            cache.keep(Picture{key, std::move(drawn), nullptr});
        } else {
            uncached = std::move(drawn);
        }
    }

    // 4. Filled as the layers would have been: the rectangle under the clip in force, each device
    //    pixel taking the full picture's pixel that covers it, or the samples scaled up as they
    //    are drawn, which gives the same pixels.
    cairo_new_path(cr);
    appendPath(cr, first->path);
    if (full != nullptr) {
        cairo_matrix_t deviceToPicture;
        cairo_matrix_init_translate(&deviceToPicture, -box->x, -box->y);
        fillWith(cr, full, deviceToPicture, CAIRO_FILTER_NEAREST);
    } else {
        fillWith(cr, samples, deviceToSamples(key), CAIRO_FILTER_BILINEAR);
    }
    cairo_new_path(cr);
    return count;
}

}  // namespace ui::cairo
