#include "operations/modelnames.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testfiles.h"

namespace {

// What an operator can pick from: the devices the model files name, sorted and each once;
// other files, unnamed models and a missing folder give nothing.
TEST(ModelNames, TheDevicesOfTheModelFilesSortedEachOnce) {
  TempDir dir;
  const std::pair<const char*, const char*> files[] = {
      {"1E950F.cfg", "DEVICE=ATmega328P\n"}, {"1E9801.cfg", "DEVICE=ATmega2560\n"},
      {"1e9403.cfg", "DEVICE=ATmega16\n"},   {"1E9205.cfg", "DEVICE=ATmega16\n"},
      {"1E9306.cfg", "FLASHEND=0x1FFF\n"},   {"notes.cfg", "DEVICE=Nonsense\n"},
      {"1E9587.txt", "DEVICE=ATmega32U4\n"},
  };
  for (const auto& [name, text] : files) std::ofstream(dir.File(name)) << text;
  EXPECT_EQ(ModelNames(dir.Path()),
            (std::vector<std::string>{"ATmega16", "ATmega2560", "ATmega328P"}));
  EXPECT_TRUE(ModelNames(dir.File("missing")).empty());
}

}  // namespace
