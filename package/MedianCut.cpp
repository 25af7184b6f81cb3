/*
 * Unpacks the picture into one vector of pixels and treats boxes as index ranges of it. The box
 * with the largest spread times pixel count is halved until enough boxes exist or none can be
 * split, and the average of each box becomes one palette colour. NearestColour works apart from
 * this: it maps a single colour to a palette index by linear search.
 */
#include "package/MedianCut.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

using TPixel = std::array<int, 3>;

// The boxes together cover the pixel vector without gap or overlap, since a split replaces one
// range by two neighbouring ones.
struct TBox {
    std::size_t Begin;
    std::size_t End;  // one past the last pixel

    std::size_t Size() const { return End - Begin; }
};

// The channel with the widest spread inside the box, and that spread.
std::pair<std::size_t, int> WidestChannel(const std::vector<TPixel> &pixels, const TBox &box)
{
    std::size_t best = 0;
    // Starting below 0 lets a spread of 0 still be taken, and ties keep the lower channel. The box
    // must hold a pixel, as the iterators found below are dereferenced.
    int bestRange = -1;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const auto [low, high] = std::minmax_element(
            pixels.begin() + static_cast<std::ptrdiff_t>(box.Begin),
            pixels.begin() + static_cast<std::ptrdiff_t>(box.End),
            [channel](const TPixel &a, const TPixel &b) { return a[channel] < b[channel]; });
        const int range = (*high)[channel] - (*low)[channel];
        if (range > bestRange) {
            bestRange = range;
            best = channel;
        }
    }
    return {best, bestRange};
}

TRgb Average(const std::vector<TPixel> &pixels, const TBox &box)
{
    std::array<long long, 3> sum{};
    for (std::size_t i = box.Begin; i < box.End; ++i)
        for (std::size_t channel = 0; channel < 3; ++channel)
            sum[channel] += pixels[i][channel];
    const auto count = static_cast<long long>(box.Size());
    // Half the count is added to round to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
    // The count is not 0, because only boxes of two or more pixels are split.
    auto mean = [&](std::size_t channel) { return static_cast<int>((sum[channel] + count / 2) / count); };
    return static_cast<TRgb>(mean(0)) << 16 | static_cast<TRgb>(mean(1)) << 8 | static_cast<TRgb>(mean(2));
}

}  // namespace

std::vector<TRgb> MedianCutPalette(const std::vector<TRgb> &picture, int colourCount)
{
    std::vector<TPixel> pixels;
    pixels.reserve(picture.size());
    for (const TRgb colour : picture)
        pixels.push_back({static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                          static_cast<int>(colour & 0xFF)});
    if (pixels.empty() || colourCount <= 0)
        return {};

    std::vector<TBox> boxes{{0, pixels.size()}};
    while (boxes.size() < static_cast<std::size_t>(colourCount)) {
        // Split the box whose colours spread widest, weighted by its pixel
        // count so large areas get their share of the palette.
        std::size_t chosen = boxes.size();
        double chosenScore = 0.0;
        std::size_t chosenChannel = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].Size() < 2)
                continue;
            const auto [channel, range] = WidestChannel(pixels, boxes[i]);
            // A spread of 10 over 100 pixels scores 1000 and wins against a spread of 200 over 4
            // pixels with 800.
            const double score = static_cast<double>(range) * static_cast<double>(boxes[i].Size());
            if (range > 0 && score > chosenScore) {
                chosen = i;
                chosenScore = score;
                chosenChannel = channel;
            }
        }
        if (chosen == boxes.size())
            break;  // every box holds a single colour: the palette is exact
        // A copy, because the entry is overwritten below and push_back may move the vector's
        // storage.
        const TBox box = boxes[chosen];
        const auto first = pixels.begin() + static_cast<std::ptrdiff_t>(box.Begin);
        const auto last = pixels.begin() + static_cast<std::ptrdiff_t>(box.End);
        const auto middle = first + static_cast<std::ptrdiff_t>(box.Size() / 2);
        // A partial sort is enough: no pixel before middle is then greater in this channel than
        // one after it. Pixels move only inside this box, so the other ranges stay valid.
        std::nth_element(first, middle, last, [chosenChannel](const TPixel &a, const TPixel &b) {
            return a[chosenChannel] < b[chosenChannel];
        });
        // The same point as middle, as an index: a box of 5 pixels becomes 2 and 3.
        const std::size_t split = box.Begin + box.Size() / 2;
        boxes[chosen] = {box.Begin, split};
        boxes.push_back({split, box.End});
    }

    std::vector<TRgb> palette;
    palette.reserve(boxes.size());
    for (const TBox &box : boxes)
        palette.push_back(Average(pixels, box));
    return palette;
}

std::uint8_t NearestColour(const std::vector<TRgb> &palette, TRgb colour)
{
    auto channel = [](TRgb value, int shift) { return static_cast<int>(value >> shift & 0xFF); };
    std::size_t best = 0;
    int bestDistance = -1;
    // The result is one byte, so entries from 256 on are not considered. An empty palette gives 0.
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
        int distance = 0;
        for (const int shift : {16, 8, 0}) {
            const int d = channel(palette[i], shift) - channel(colour, shift);
            distance += d * d;
        }
        // A negative distance means no candidate yet; equal distances keep the lower index.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}
