#include "app/appenvironment.h"

#include <QCoreApplication>

#include "app/qtext.h"

std::string DefaultModelDirectory() {
  return PathFromQt(QCoreApplication::applicationDirPath()) + "/AVR_signatures";
}
