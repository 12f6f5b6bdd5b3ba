// The host against the protocol's floor over models, baud rates and adapter latencies
// (floormatrix.h). Usage: floor_matrix_bench [--short] [--full] [--losses] [--idle-as-is]
// [--baud N] [--model NAME]
// Reported, not enforced: exits 1 only when an operation fails or the characters on the
// line are not those the protocol requires.
#include <QCoreApplication>
#include <cstdlib>
#include <cstring>

#include "floormatrix.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  FloorMatrixOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--short") == 0) {
      options.Short = true;
    } else if (std::strcmp(argv[i], "--idle-as-is") == 0) {
      options.IdleAsIs = true;
    } else if (std::strcmp(argv[i], "--losses") == 0) {
      options.Losses = true;
    } else if (std::strcmp(argv[i], "--full") == 0) {
      options.Full = true;
    } else if (std::strcmp(argv[i], "--baud") == 0 && i + 1 < argc) {
      options.OnlyBaud = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc) {
      options.OnlyModel = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--short] [--full] [--losses] [--idle-as-is] [--baud N] [--model "
                   "ATmega328P|ATmega2560]\n",
                   argv[0]);
      return 2;
    }
  }
  return RunFloorMatrix(options) ? 0 : 1;
}
