// Shows the launcher window on a real X screen and keeps a picture of it (argument: PNG path).
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "launcher/pc_vorn.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: launcher_screenshot out.png\n");
    return 2;
  }
  vorn::TVORNmn form({QStringLiteral("/data/ABC.EXP")});
  form.show();
  if (!QTest::qWaitForWindowExposed(&form, 10000)) {
    std::fprintf(stderr, "window never shown\n");
    return 1;
  }
  QTest::qWait(200);
  const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "no picture taken\n");
    return 1;
  }
  // A blank picture means nothing was drawn.
  int differing = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) differing += shot.pixel(x, y) != shot.pixel(0, 0);
  std::printf("%s: %dx%d, %d pixels unlike the corner\n", argv[1], shot.width(), shot.height(),
              differing);
  return differing > 0 ? 0 : 1;
}
