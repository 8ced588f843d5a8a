/*
 * Renders the scope screen into an in-memory RGB canvas and encodes it as an uncompressed 24-bit
 * BMP. ScreenBmp draws the graticule first and then each channel that is on, in channel order, so
 * later traces paint over earlier ones. Each trace takes the whole screen record from a
 * SampleGenerator in trace view and maps its raw codes to rows. The canvas is then written out
 * bottom-up, in blue-green-red order, after a 54-byte header.
 */
#include "screen_image.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "samples.hpp"

namespace scope_sim {
namespace {

struct Rgb {
    unsigned char r, g, b;
};

constexpr std::array<Rgb, kChannels> kTraceColours{{{255, 230, 0}, {0, 220, 255}, {255, 60, 200}, {60, 120, 255}}};
constexpr Rgb kGrid{70, 70, 70};
constexpr Rgb kAxis{140, 140, 140};

class Canvas {
public:
    Canvas() : pixels_(static_cast<std::size_t>(kImageWidth) * kImageHeight, Rgb{0, 0, 0}) {}
    // Coordinates outside the image are ignored, so drawing code needs no clipping of its own.
    void Set(int x, int y, Rgb c) {
        if (x >= 0 && x < kImageWidth && y >= 0 && y < kImageHeight) {
            pixels_[static_cast<std::size_t>(y) * kImageWidth + static_cast<std::size_t>(x)] = c;
        }
    }
    void Column(int x, int y0, int y1, Rgb c) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
            Set(x, y, c);
        }
    }
    Rgb At(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * kImageWidth + static_cast<std::size_t>(x)];
    }

private:
    std::vector<Rgb> pixels_;  // row 0 at the top
};

void DrawGraticule(Canvas &c) {
    constexpr int kDx = kImageWidth / kDivisionsX;
    constexpr int kDy = kImageHeight / kDivisionsY;
    for (int x = 0; x < kImageWidth; ++x) {
        for (int y = 0; y < kImageHeight; ++y) {
            const bool onLineX = x % kDx == 0 || x == kImageWidth - 1;
            const bool onLineY = y % kDy == 0 || y == kImageHeight - 1;
            const bool centre = x == kImageWidth / 2 || y == kImageHeight / 2;
            // The centre lines are dotted on every second pixel and solid where they cross a grid
            // line; the other grid lines are dotted on every fourth pixel.
            if (centre && (onLineX || onLineY || (x + y) % 2 == 0)) {
                c.Set(x, y, kAxis);
            } else if ((onLineX && y % 4 == 0) || (onLineY && x % 4 == 0)) {
                c.Set(x, y, kGrid);
            }
        }
    }
}

int RowOf(int raw) {
    // Raw 0 on the centre line, kCodesPerDivision raw steps per division.
    const double perStep = static_cast<double>(kImageHeight) / (kDivisionsY * kCodesPerDivision);
    // Rows grow downwards, so a positive code moves up from the middle row 240. Values beyond the
    // edge are held at row 0 or row 479.
    return std::clamp(kImageHeight / 2 - static_cast<int>(raw * perStep), 0, kImageHeight - 1);
}

void DrawTrace(Canvas &c, const Settings &s, int ch) {
    const SampleGenerator samples(s, ch, View::Trace);
    const int per = samples.ValuesPerPoint();
    std::vector<std::int8_t> raw(static_cast<std::size_t>(samples.Points()) * static_cast<std::size_t>(per));
    samples.Generate(0, static_cast<std::size_t>(samples.Points()), raw.data());
    const Rgb colour = kTraceColours[static_cast<std::size_t>(ch - 1)];
    int lastY = -1;
    for (std::size_t p = 0; p < samples.Points(); ++p) {
        // When the record has more than 800 points, several points land on one column.
        const int x = static_cast<int>(p * kImageWidth / samples.Points());
        // With one value per point, lo and hi read the same entry; with pairs, they read the low
        // value and the high value.
        const int lo = RowOf(raw[p * static_cast<std::size_t>(per)]);
        const int hi = RowOf(raw[p * static_cast<std::size_t>(per) + static_cast<std::size_t>(per - 1)]);
        c.Column(x, lo, hi, colour);
        if (lastY >= 0) {
            c.Column(x, lastY, lo, colour);  // joins the points into a line
        }
        lastY = hi;
    }
}

// BMP fields are little-endian, so the low byte goes first.
void Put16(std::vector<unsigned char> &out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<unsigned char>(v & 0xFF);
    out[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char> &out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<unsigned char> ScreenBmp(const Settings &settings) {
    Canvas canvas;
    DrawGraticule(canvas);
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (ChannelOf(settings, ch).on) {
            DrawTrace(canvas, settings, ch);
        }
    }
    constexpr std::size_t kHeader = 54;
    constexpr std::size_t kRow = static_cast<std::size_t>(kImageWidth) * 3;  // a multiple of 4: no padding
    // 54 bytes is the 14-byte file header plus the 40-byte info header. Fields that are not set,
    // such as compression at offset 30, stay zero, which means uncompressed.
    std::vector<unsigned char> bmp(kHeader + kRow * kImageHeight, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
    Put32(bmp, 10, kHeader);
    Put32(bmp, 14, 40);
    Put32(bmp, 18, kImageWidth);
    Put32(bmp, 22, kImageHeight);  // positive: rows bottom-up
    Put16(bmp, 26, 1);
    Put16(bmp, 28, 24);
    Put32(bmp, 34, static_cast<std::uint32_t>(kRow * kImageHeight));
    Put32(bmp, 38, 2835);  // 72 dpi
    Put32(bmp, 42, 2835);
    for (int y = 0; y < kImageHeight; ++y) {
        // Canvas row y goes to file row 479 - y, because a positive height declares bottom-up
        // storage.
        std::size_t at = kHeader + static_cast<std::size_t>(kImageHeight - 1 - y) * kRow;
        for (int x = 0; x < kImageWidth; ++x) {
            const Rgb p = canvas.At(x, y);
            bmp[at++] = p.b;
            bmp[at++] = p.g;
            bmp[at++] = p.r;
        }
    }
    return bmp;
}

}  // namespace scope_sim
