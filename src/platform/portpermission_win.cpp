/*
 * Gives an empty remedy whatever the port; the cast keeps the unused parameter from raising a
 * warning.
 */
#include "platform/portpermission.h"

std::string PortPermissionRemedy(const std::string& portName) {
  static_cast<void>(portName);
  return {};
}
