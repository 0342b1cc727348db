// TANQUIL with screen option A on a virtual X screen of its own: the plot window, looked at
// while the program waits at the question after the plot, shows the whole pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "tests/tanquil/fixtures.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorn {
namespace {

// Where a program is on the PATH; "" when it is not installed.
std::string program_path(const std::string& name) {
  test::RunResult r = test::run("/bin/sh", {"-c", "command -v \"$0\"", name}, "");
  std::string path = r.status == 0 ? r.out : "";
  while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
  return path;
}

// What the plot window (the white part of the screen) shows: the columns holding a red pixel,
// the observed curve's colour, and the rows that are black across the whole of the curve's
// width, the frame's top and bottom.
struct Picture {
  int red_columns = 0, red_left = -1, red_right = -1;
  int frame_rows = 0;
};

struct Rgb {
  int r, g, b;
  bool white() const { return r > 200 && g > 200 && b > 200; }
  bool red() const { return r > 150 && g < 110 && b < 110; }
  bool black() const { return r < 60 && g < 60 && b < 60; }
};

Picture look(Display* display) {
  Picture p;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes at{};
  if (!XGetWindowAttributes(display, root, &at)) return p;
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(at.width),
                            static_cast<unsigned>(at.height), AllPlanes, ZPixmap);
  if (!image) return p;
  const auto part = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return mask ? static_cast<int>(((pixel >> shift) & mask) * 255 / mask) : 0;
  };
  const int w = at.width, h = at.height;
  std::vector<Rgb> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  int left = w, right = -1, top = h, bottom = -1;  // the white window
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      Rgb& c = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
      c = {part(v, image->red_mask), part(v, image->green_mask), part(v, image->blue_mask)};
      if (c.white()) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  XDestroyImage(image);
  const auto at_xy = [&](int x, int y) { return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]; };
  for (int x = left; x <= right; ++x) {
    bool red = false;
    for (int y = top; y <= bottom && !red; ++y) red = at_xy(x, y).red();
    if (!red) continue;
    ++p.red_columns;
    if (p.red_left < 0) p.red_left = x;
    p.red_right = x;
  }
  for (int y = top; y <= bottom && p.red_columns > 0; ++y) {
    int black = 0;
    for (int x = p.red_left; x <= p.red_right; ++x) black += at_xy(x, y).black();
    p.frame_rows += black >= p.red_columns;
  }
  return p;
}

// A scan of 400 points from 10 to 50 degrees with five peaks over a sloping background.
std::vector<std::string> peaked_scan() {
  std::vector<std::string> r = {"BANK 1 400 400 CONS 1000 10 0 0 FXY"};
  for (int i = 0; i < 400; ++i) {
    const double t = 10.0 + 0.1 * i;
    double counts = 300.0 - 3.0 * t;
    for (double peak : {14.0, 22.5, 28.0, 36.0, 44.5}) counts += 4000.0 * std::exp(-std::pow((t - peak) / 0.3, 2));
    char line[40];
    std::snprintf(line, sizeof line, "%10.2f%10.2f", 100.0 * t, counts);
    r.push_back(line);
  }
  return r;
}

TEST(TanquilOnAScreen, PatternIsShownWhileTheNextQuestionWaits) {
  const std::string xvfb = program_path("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  // A server of its own on a free display, which it names on its standard output when ready.
  test::Process server(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "");
  ASSERT_TRUE(server.wait_for("\n", 20)) << "no X server: " << server.out();
  const std::string name = ":" + server.out().substr(0, server.out().find('\n'));
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name.c_str()), XCloseDisplay);
  ASSERT_TRUE(display) << "cannot reach " << name;

  test::TempDir dir;
  test::write_keyed(dir.file("cw.raw"), test::raw_file("CW pattern", "cw.prm", {peaked_scan()}));
  test::write_keyed(dir.file("cw.prm"), test::CW_INST);
  test::Process tanquil(test::bin("tanquil"), {}, dir.path(), {{"DISPLAY", name}, {"VORN_PLOT_DEVICE", ""}});
  // Screen A without hard copy, the file and its instrument set, scan 1, then the plot.
  tanquil.send("A\nN\ncw.raw\nY\nY\n1\nP\n");
  ASSERT_TRUE(tanquil.wait_for("Give X-min and X-max for next plot", 30)) << tanquil.out();

  // The program now waits for an answer; the window must already show the plot. The X server
  // draws in its own time, so it is given a few seconds, and no more.
  Picture seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    seen = look(display.get());
  } while (seen.red_columns < 300 && std::chrono::steady_clock::now() < deadline);
  // The pattern runs across the frame, unbroken: a red pixel in nearly every column it spans.
  EXPECT_GE(seen.red_columns, 300) << "columns of the pattern shown";
  EXPECT_GE(seen.red_columns, (seen.red_right - seen.red_left + 1) * 95 / 100);
  EXPECT_GE(seen.frame_rows, 2) << "the frame's top and bottom";

  tanquil.send("\nX\n");
  const test::RunResult end = tanquil.finish(30);
  EXPECT_EQ(end.status, 0) << end.out << end.err;
}

}  // namespace
}  // namespace vorn
