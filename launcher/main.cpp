// PC-VORN: the window that starts the suite's programs on the chosen experiment.
#include <QApplication>

#include "launcher/pc_vorn.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("PC-VORN"));
  vorn::TVORNmn VORNmn(QApplication::arguments().mid(1));
  VORNmn.show();
  return app.exec();
}
