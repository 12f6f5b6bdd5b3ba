#include "app/windowicon.h"

#include <QString>

// The resources live in a static library: nothing else would pull them in.
static void InitIconResources() { Q_INIT_RESOURCE(tarvelin); }

QIcon TarvelinIcon() {
  InitIconResources();
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/tarvelin-%1.png").arg(size), QSize(size, size));
  return icon;
}
