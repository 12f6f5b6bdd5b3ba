// What comes off the wire, during each operation: a simulated loader answers the host
// through a line that cuts its bytes into arbitrary chunks (split frames, a frame and
// its block in one read, a block in many pieces, a quiet line anywhere) and damages one
// byte on the way, in either direction: a byte changed, lost or added, or the ninth bit
// of a host byte flipped; or the line dies there, as an unplugged adapter does (the
// layout of an input is in wirescript.h).
//
// The host may fail an operation for that, never end one well with a wrong result: a
// write that ends well has put the image into the device (a flash write together with
// the verification that follows it, as every write is verified: a page block carries no
// page number, so a damaged page index is found by the verification, not the write), a
// read that ends well holds
// the device's memory, a verification that finds no difference was right, an
// identification names the device's own address and signature. With no byte damaged and
// no quiet line, every cut must give the result of an ideal line.
//
// One damaged byte, because that is what the protocol can see: the block checksum
// catches any one changed byte of a block, and a lost byte leaves a block short, which
// the host knows. Two changes can cancel out in the checksum, an added byte shifts a
// block so that it may pass by chance (so bytes are added only outside blocks), and the
// frames and the signature reply carry no check: beyond that a wrong result may be the
// line's luck, not the host's fault. One blind spot of the frames is left out of the
// check: a damaged signature byte, which here names no model since only the device's own
// model file is at hand.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "image/modelfile.h"
#include "wirerun.h"
#include "wirescript.h"

namespace {
std::string modelDirectory;

// A model file for the device: the identification needs one; its sizes do not matter.
void WriteModelDirectory() {
  char folder[] = "/tmp/wire_fuzzer.XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  modelDirectory = folder;
  std::ofstream file(ModelFilePath(modelDirectory, WireRun::DeviceSignature));
  file << "DEVICE=ATmega328P\nFLASHEND=0x3FFF\nEEPROMEND=0x3FF\nPAGESIZE=64\n";
  if (!file) std::abort();
  std::atexit([] { std::filesystem::remove_all(modelDirectory); });
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // One application for the whole process: the port hands chunks to its event loop.
  static QCoreApplication application(*argc, *argv);
  WriteModelDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WireRun run(WireScript::Parse(data, size), modelDirectory);
  run.Execute();
  return 0;
}
