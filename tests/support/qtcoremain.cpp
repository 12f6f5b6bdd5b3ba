#include <gtest/gtest.h>

#include <QCoreApplication>

// Chunks from the port are delivered through the Qt event loop, so every test
// binary of the link and operations layers runs inside a QCoreApplication.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
