// The demo level's textures, generated from tileable value noise and simple patterns into
// palette indices.
#include <algorithm>
#include <cmath>
#include <utility>

#include "demolevel.h"

namespace {

// A multiple of the 16 and 32 texel periods used below, so that rows, joints and furrows meet at
// the texture's edges.
constexpr int kSide = 128;

// Unsigned arithmetic wraps by definition, so the same cell and seed give the same value on every
// platform.
uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Uses the low 16 bits only; both 0 and 1 can occur.
float Unit(uint32_t h) {
  return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

// The slope is zero at 0 and 1, which hides creases where noise cells meet.
float Smooth(float t) {
  return t * t * (3 - 2 * t);
}

// Value noise over cellsX x cellsY lattice cells across the unit square, wrapping at its edges.
float ValueNoise(float u, float v, int cellsX, int cellsY, uint32_t seed) {
  float x = u * cellsX, y = v * cellsY;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = Smooth(x - x0), fy = Smooth(y - y0);
  auto at = [&](int cx, int cy) {
    // The remainder is taken twice so that negative cells wrap too. With 4 cells, u = 0.9 lies
    // between columns 3 and 4, and column 4 reads column 0, so the right edge continues into the
    // left.
    return Unit(Hash(((cx % cellsX) + cellsX) % cellsX, ((cy % cellsY) + cellsY) % cellsY, seed));
  };
  float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

// Octaves of value noise, each twice as fine and half as strong; about 0 to 1.
float Fbm(float u, float v, int cellsX, int cellsY, int octaves, uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Doubling keeps the cell counts whole, so each octave still tiles; the changed seed keeps
    // octaves from repeating one another.
    sum += weight * ValueNoise(u, v, cellsX << i, cellsY << i, seed + i);
    total += weight;
    weight *= 0.5f;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875; dividing by that restores the full range. At
  // least one octave is needed, or this divides zero by zero.
  return sum / total;
}

class ColourStop {
 public:
  int index;
  PaletteEntry colour;
};

// Entries first.index … last.index, linear between the stops; the rest black.
std::vector<PaletteEntry> Gradient(const std::vector<ColourStop>& stops, int size = 256) {
  std::vector<PaletteEntry> palette(size);
  // Stops with neighbouring indices, such as 39 and 40, make a hard break between two ramps, so
  // one palette can hold several materials.
  for (size_t s = 0; s + 1 < stops.size(); ++s) {
    const ColourStop& a = stops[s];
    const ColourStop& b = stops[s + 1];
    for (int i = a.index; i <= b.index && i < size; ++i) {
      // Two stops on the same index would divide by zero, hence the test. From red 52 at 0 to 176
      // at 255, entry 51 has t = 0.2 and red 77.
      float t = b.index == a.index ? 0 : static_cast<float>(i - a.index) / (b.index - a.index);
      auto mix = [t](uint8_t p, uint8_t q) {
        return static_cast<uint8_t>(std::lround(p + (q - p) * t));
      };
      palette[i] = Colour(mix(a.colour.red, b.colour.red), mix(a.colour.green, b.colour.green),
                          mix(a.colour.blue, b.colour.blue));
    }
  }
  return palette;
}

uint8_t Index(float t, int first, int last) {
  // Clamping keeps the result between first and last, so a shade cannot spill into a neighbouring
  // ramp. Callers rely on it when they stretch noise beyond 0 to 1.
  t = std::clamp(t, 0.0f, 1.0f);
  return static_cast<uint8_t>(first + std::lround(t * (last - first)));
}

// Calls shade(u, v) for the centre of every texel; stores the index it returns.
template <typename Shade>
DemoTexture Generate(const std::string& name, std::vector<PaletteEntry> palette, Shade shade) {
  DemoTexture texture;
  texture.name = name;
  texture.side = kSide;
  texture.palette = std::move(palette);
  texture.indices.resize(kSide * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // The half texel moves the sample to the centre; x and y go along as whole numbers for
      // patterns that count texels.
      texture.indices[y * kSide + x] = shade((x + 0.5f) / kSide, (y + 0.5f) / kSide, x, y);
    }
  }
  return texture;
}

DemoTexture Brick() {
  auto palette = Gradient({{0, Colour(140, 136, 128)},
                           {39, Colour(205, 200, 190)},
                           {40, Colour(105, 38, 28)},
                           {255, Colour(196, 96, 64)}});
  return Generate("demo/brick", palette, [](float u, float v, int x, int y) {
    const int rowHeight = 16, brickWidth = 32, mortar = 2;
    int row = y / rowHeight;
    // Odd rows move by half a brick: the joint at x 0 and 1 in row 0 appears at x 16 and 17 in row
    // 1.
    int shifted = x + (row % 2) * brickWidth / 2;
    bool isMortar = y % rowHeight < mortar || shifted % brickWidth < mortar;
    float grain = Fbm(u, v, 16, 16, 3, 11);
    if (isMortar) return Index(grain, 0, 39);
    // One hash per brick gives it a tone of its own. The weights below add up to 1, so tone and
    // grain stay within the brick ramp.
    float brick = Unit(Hash(shifted / brickWidth, row, 12));
    return Index(0.6f * brick + 0.4f * grain, 40, 255);
  });
}

DemoTexture Roof() {
  auto palette = Gradient({{0, Colour(52, 22, 18)}, {255, Colour(176, 74, 46)}});
  return Generate("demo/roof", palette, [](float u, float v, int x, int y) {
    const int tileHeight = 16, tileWidth = 16;
    int row = y / tileHeight;
    int shifted = x + (row % 2) * tileWidth / 2;
    float down = static_cast<float>(y % tileHeight) / tileHeight;  // towards the tile's lower edge
    // 1 at the tile's sides and 0 in its middle, so rounded falls from 1 in the middle to 0.4 at
    // the sides.
    float across = std::fabs(static_cast<float>(shifted % tileWidth) / tileWidth - 0.5f) * 2;
    float tile = Unit(Hash(shifted / tileWidth, row, 21));
    float rounded = 1 - 0.6f * across * across;
    // The first factor drops from 1 at the tile's first row to about 0.3 at its last, which makes
    // the rows look overlapped.
    float shade = (0.25f + 0.75f * (1 - down)) * rounded * (0.7f + 0.3f * tile);
    return Index(0.85f * shade + 0.15f * Fbm(u, v, 32, 32, 2, 22), 0, 255);
  });
}

// Sixteen-bit texels: 64 palette entries.
DemoTexture Stone() {
  auto palette = Gradient({{0, Colour(70, 70, 76)}, {63, Colour(188, 182, 170)}}, 64);
  DemoTexture texture = Generate("demo/stone", palette, [](float u, float v, int, int) {
    float n = Fbm(u, v, 4, 4, 5, 31);
    // Noise crosses 0.5 along thin winding lines; the narrow band around them becomes the cracks,
    // darkened to 55 percent.
    float crack = std::fabs(ValueNoise(u, v, 6, 6, 32) - 0.5f);
    float shade = n * (crack < 0.03f ? 0.55f : 1.0f);
    // Stretches shades 0.2 to 0.8 over the whole palette. The last index must stay 63, the end of
    // the 64 entries.
    return Index((shade - 0.2f) / 0.6f, 0, 63);
  });
  texture.bitsPerTexel = 16;
  return texture;
}

DemoTexture Bark() {
  auto palette = Gradient({{0, Colour(44, 30, 20)}, {255, Colour(128, 94, 60)}});
  return Generate("demo/bark", palette, [](float u, float v, int, int) {
    // Cells about 5 texels wide and 43 high draw the noise out into upright streaks.
    float streaks = Fbm(u, v, 24, 3, 3, 41);
    return Index((streaks - 0.25f) / 0.5f, 0, 255);
  });
}

// Leaves in clusters over a transparent background (index 0): the crown's cut-outs.
DemoTexture Leaves() {
  // The ramp starts at 1 because index 0 is the transparent background.
  auto palette = Gradient({{1, Colour(22, 58, 16)}, {255, Colour(112, 170, 52)}});
  DemoTexture texture = Generate("demo/leaves", palette, [](float u, float v, int, int) {
    // Denser towards the middle of the crown, ragged at its border.
    float dx = u - 0.5f, dy = v - 0.5f;
    // 0 at the centre, 1 at the middle of each side and about 1.41 in the corners.
    float edge = std::sqrt(dx * dx + dy * dy) * 2;
    float clusters = Fbm(u, v, 8, 8, 3, 51);
    // The threshold rises from 0.36 at the centre to 0.58 at the middle of a side and 0.8 in the
    // corners, so fewer clusters survive outwards.
    if (clusters < 0.36f + 0.22f * edge * edge) return uint8_t{0};
    float light = Fbm(u, v, 32, 32, 2, 52);
    return Index(0.3f + 0.7f * light, 1, 255);
  });
  texture.transparent = true;
  return texture;
}

// A round flowering bush, for the billboards.
DemoTexture Bush() {
  // Three ramps share the palette: foliage from 1 to 200, pink petals from 201 to 227, yellow ones
  // from 228 to 255.
  auto palette = Gradient({{1, Colour(30, 70, 24)},
                           {200, Colour(96, 150, 50)},
                           {201, Colour(200, 80, 140)},
                           {227, Colour(240, 150, 190)},
                           {228, Colour(220, 200, 60)},
                           {255, Colour(250, 240, 140)}});
  DemoTexture texture = Generate("demo/bush", palette, [](float u, float v, int x, int y) {
    float dx = u - 0.5f, dy = v - 0.45f;
    // The noise moves the radius between 0.39 and 0.45, which makes the outline uneven.
    float radius = 0.42f + 0.06f * (ValueNoise(u, v, 12, 12, 61) - 0.5f);
    if (dx * dx + dy * dy > radius * radius) return uint8_t{0};
    uint32_t flower = Hash(x / 6, y / 6, 62);
    // About one cell of 6 x 6 texels in 32 bears a flower, 4 x 4 texels in size because the first
    // two rows and columns are left out.
    if ((flower & 31) == 0 && x % 6 > 1 && y % 6 > 1) {
      // Bit 5 picks the colour and the bits from 8 up the tone, apart from the five bits tested
      // above, which are zero in every flower.
      return Index(Unit(flower >> 8), (flower & 32) ? 201 : 228, (flower & 32) ? 227 : 255);
    }
    return Index(Fbm(u, v, 16, 16, 3, 63), 1, 200);
  });
  texture.transparent = true;
  return texture;
}

DemoTexture Clouds() {
  auto palette = Gradient({{0, Colour(64, 122, 206)}, {255, Colour(250, 250, 255)}});
  return Generate("demo/clouds", palette, [](float u, float v, int, int) {
    float n = Fbm(u, v, 4, 4, 5, 71);
    // Noise up to 0.42 is plain sky and from 0.72 full cloud; 0.57 lies halfway. Smooth then
    // softens both ends of the change.
    float cover = std::clamp((n - 0.42f) / 0.3f, 0.0f, 1.0f);
    return Index(Smooth(cover), 0, 255);
  });
}

DemoTexture Grass() {
  auto palette = Gradient({{0, Colour(58, 100, 34)}, {255, Colour(128, 164, 64)}});
  return Generate("demo/grass", palette,
                  [](float u, float v, int, int) { return Index(Fbm(u, v, 8, 8, 5, 81), 0, 255); });
}

// A sandy strip with ragged edges, laid over the grass.
DemoTexture Path() {
  auto palette = Gradient({{1, Colour(140, 112, 76)}, {255, Colour(204, 178, 132)}});
  DemoTexture texture = Generate("demo/path", palette, [](float u, float v, int, int) {
    // The half width varies between 0.31 and 0.41 of the texture. The strip runs through from row
    // 0 to the last, and the noise wraps, so copies join lengthwise.
    float edge = 0.36f + 0.1f * (ValueNoise(u, v, 4, 8, 91) - 0.5f);
    if (std::fabs(u - 0.5f) > edge) return uint8_t{0};
    return Index(Fbm(u, v, 16, 16, 3, 92), 1, 255);
  });
  texture.transparent = true;
  return texture;
}

// A ploughed field: furrows of dark soil between rows of young crops.
DemoTexture Field() {
  auto palette = Gradient({{0, Colour(62, 40, 24)},
                           {127, Colour(150, 106, 62)},
                           {128, Colour(70, 120, 30)},
                           {255, Colour(150, 196, 70)}});
  return Generate("demo/field", palette, [](float u, float v, int x, int) {
    const int rowWidth = 16;
    float across = static_cast<float>(x % rowWidth) / rowWidth;  // 0 and 1 at the furrows
    float ridge = 1 - std::fabs(across - 0.5f) * 2;
    float crops = Fbm(u, v, 4, 32, 3, 101);
    // The ridge test passes for texels 5 to 11 of each 16. Where the crop noise is low the soil
    // shows through, leaving gaps in the rows.
    if (ridge > 0.55f && crops > 0.45f) return Index(Fbm(u, v, 32, 32, 2, 102), 128, 255);
    // Soil darkens towards the furrows, and the weights add up to 1, so it stays in the lower half
    // of the palette.
    return Index(0.7f * ridge + 0.3f * Fbm(u, v, 16, 16, 3, 103), 0, 127);
  });
}

}  // namespace

std::vector<DemoTexture> DemoTextures() {
  return {Brick(), Roof(), Stone(), Bark(), Leaves(), Bush(), Clouds(), Grass(), Path(), Field()};
}
