// The screen shows what the hard copy shows: a pattern plot of many points drawn through giza's
// raster device, looked at pixel by pixel and against the same plot's EPS file rendered by
// ghostscript at the same size.
#include <cpgplot.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/base/text.h"
#include "tests/plot/plot_fixture.h"

namespace vorn {
namespace {

// An 8-bit grey picture; rows from the top.
struct Grey {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;

  bool dark(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] < 160;
  }
  // A dark pixel within one pixel of (x, y): lines are a pixel or two wide.
  bool dark_near(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dark(x + dx, y + dy)) return true;
    return false;
  }
  // The frame: the outermost rows and columns that are dark over half the picture's width or
  // height. False when there is none.
  bool find_frame(int& left, int& right, int& top, int& bottom) const {
    left = top = -1;
    for (int y = 0; y < height; ++y) {
      int n = 0;
      for (int x = 0; x < width; ++x) n += dark(x, y);
      if (2 * n > width) (top < 0 ? top : bottom) = y;
    }
    for (int x = 0; x < width; ++x) {
      int n = 0;
      for (int y = 0; y < height; ++y) n += dark(x, y);
      if (2 * n > height) (left < 0 ? left : right) = x;
    }
    return left >= 0 && top >= 0 && right > left + 10 && bottom > top + 10;
  }
  // The share of 4 by 4 cells inside the frame that hold ink: how much of the plot is drawn,
  // whatever the width of the lines.
  double inked_cells() const {
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!find_frame(left, right, top, bottom)) return 0.0;
    int cells = 0, inked = 0;
    for (int y = top + 3; y + 4 <= bottom - 2; y += 4)
      for (int x = left + 3; x + 4 <= right - 2; x += 4) {
        ++cells;
        bool ink = false;
        for (int k = 0; k < 16 && !ink; ++k) ink = dark(x + k % 4, y + k / 4);
        inked += ink;
      }
    return cells == 0 ? 0.0 : static_cast<double>(inked) / cells;
  }
};

Grey read_png(const std::string& path) {
  Grey g;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path;
    return g;
  }
  image.format = PNG_FORMAT_GRAY;
  // Transparent parts are composed on white, as a window shows them.
  png_color white{255, 255, 255};
  g.width = static_cast<int>(image.width);
  g.height = static_cast<int>(image.height);
  g.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, &white, g.pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
    g = Grey{};
  }
  return g;
}

// Plot units to the picture's pixels, as giza mapped them for the plot on the screen.
struct PixelMap {
  float vx1 = 0, vx2 = 0, vy1 = 0, vy2 = 0;  // viewport in device pixels (y upward)
  float wx1 = 0, wx2 = 0, wy1 = 0, wy2 = 0;  // plot-unit window
  int height = 0;
  int x(float u) const { return static_cast<int>(std::lround(vx1 + (u - wx1) * (vx2 - vx1) / (wx2 - wx1))); }
  int y(float v) const {
    return height - static_cast<int>(std::lround(vy1 + (v - wy1) * (vy2 - vy1) / (wy2 - wy1)));
  }
};

// Data units to plot units through the data transform of the plot just drawn.
float plot_x(float x) {
  const PltCom& p = PLTCOM;
  return (x - p.WXMIN) * p.XRANGE / (p.WXMAX - p.WXMIN) + p.XORG;
}
float plot_y(float y) {
  const PltCom& p = PLTCOM;
  return (y - p.WYMIN) * p.YRANGE / (p.WYMAX - p.WYMIN) + p.YORG;
}

class ScreenPicture : public test::PlotRunTest {};

TEST_F(ScreenPicture, PatternOnTheRasterDeviceAsInTheHardCopy) {
  if (test::run("/bin/sh", {"-c", "command -v gs"}, "").status != 0) GTEST_SKIP() << "gs is not installed";
  setenv("VORN_PLOT_DEVICE", "screen.png/png", 1);
  // Screen A with EPS hard copy; the plot is wanted on paper as shot.EPS, then no more plots.
  setgraf("A\nY\nC\n");
  type("Y\nScreen test\nshot\n\n");

  // Few enough points that the thinning keeps every one, so each lies on the drawn line.
  constexpr int N = 2000;
  Array1<float> x(N), y(N);
  for (int i = 1; i <= N; ++i) {
    x[i] = 10.0f + 0.025f * static_cast<float>(i - 1);
    float v = 200.0f + 40.0f * std::sin(x[i]);
    for (float peak : {18.0f, 27.5f, 31.0f, 44.0f, 52.5f}) {
      const float d = (x[i] - peak) / 0.6f;
      v += 3000.0f * std::exp(-d * d) * (peak / 30.0f);
    }
    y[i] = v;
  }
  const PlotTitle title{fit("Screen test", 66), fit("many points", 66)};
  PLTPATT(N, x, y, x[1], x[N], 0, Array1<float>(), Array1<float>(), 1, title, fit("2-Theta, deg", 20),
          fit("Intensity", 20), 0, Array1<int>());

  PixelMap map;
  cpgqvp(3, &map.vx1, &map.vx2, &map.vy1, &map.vy2);
  cpgqwin(&map.wx1, &map.wx2, &map.wy1, &map.wy2);
  std::vector<std::pair<float, float>> curve;  // plot units
  for (int i = 1; i <= N; ++i) curve.emplace_back(plot_x(x[i]), plot_y(y[i]));
  close_plot_windows();  // giza writes the picture when its window closes

  const Grey screen = read_png("screen.png");
  ASSERT_GT(screen.width, 0);
  map.height = screen.height;

  int frame_missing = 0;
  for (int k = 0; k <= 50; ++k) {
    const float u = 12.5f * static_cast<float>(k) / 50.0f, v = 7.5f * static_cast<float>(k) / 50.0f;
    frame_missing += !screen.dark_near(map.x(u), map.y(0.0f));
    frame_missing += !screen.dark_near(map.x(u), map.y(7.5f));
    frame_missing += !screen.dark_near(map.x(0.0f), map.y(v));
    frame_missing += !screen.dark_near(map.x(12.5f), map.y(v));
  }
  EXPECT_EQ(frame_missing, 0) << "points of the frame not drawn, of 204";
  int curve_missing = 0;
  for (const auto& [u, v] : curve) curve_missing += !screen.dark_near(map.x(u), map.y(v));
  EXPECT_LE(curve_missing, N / 100) << "points of the pattern not on a drawn line, of " << N;

  // The hard copy of the same plot at the same size: about as much ink.
  const std::string size = "-g" + std::to_string(screen.width) + "x" + std::to_string(screen.height);
  const test::RunResult gs = test::run(
      "/bin/sh", {"-c", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -dEPSFitPage \"$0\" -sOutputFile=paper.png shot.EPS 2>&1", size}, "");
  ASSERT_EQ(gs.status, 0) << gs.out;
  const Grey paper = read_png("paper.png");
  ASSERT_EQ(paper.width, screen.width);
  int left = 0, right = 0, top = 0, bottom = 0;
  EXPECT_TRUE(paper.find_frame(left, right, top, bottom));
  EXPECT_TRUE(screen.find_frame(left, right, top, bottom));
  const double on_screen = screen.inked_cells(), on_paper = paper.inked_cells();
  EXPECT_GT(on_paper, 0.02);
  EXPECT_NEAR(on_screen / on_paper, 1.0, 0.25) << on_screen << " of the screen's plot inked, " << on_paper
                                               << " of the paper's";
}

}  // namespace
}  // namespace vorn
