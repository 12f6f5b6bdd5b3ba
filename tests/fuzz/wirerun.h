#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/comport.h"
#include "link/transceiver.h"
#include "operations/deviceoperations.h"
#include "operations/programstate.h"
#include "unattendedshell.h"
#include "wireline.h"
#include "wirescript.h"

// One input of the wire fuzzer: a fresh port, transceiver and operations, as the window
// wires them, on a WireLine to one simulated loader; the operation the script names runs
// to its end. It aborts (a finding) when the operation never ends, when it ends well with
// a wrong result, and when a clean line does not give the ideal line's result.
class WireRun {
 public:
  WireRun(const WireScript& script, std::string modelDirectory);
  ~WireRun();
  WireRun(const WireRun&) = delete;
  WireRun& operator=(const WireRun&) = delete;

  void Execute();

  // The device's address and signature; the model directory holds its model file.
  static constexpr std::uint8_t Address = 5;
  static constexpr std::uint32_t DeviceSignature = 0x1E950F;

 private:
  void Identify();
  void StartOperation();
  bool WaitForEnd();
  // The outcome to judge: a flash write that ended well is followed by its verification,
  // whose outcome counts.
  Outcome VerifiedIfWritten(Outcome written);
  // The checks once the operation has ended.
  void CheckOperation(Outcome outcome) const;
  void CheckIdentification(bool identified) const;
  void CheckSecondDevice(Outcome outcome) const;
  void CheckWrite(const std::vector<std::uint8_t>& memory, const std::vector<std::uint8_t>& before,
                  std::size_t pageSize) const;
  void CheckVerified(const std::vector<std::uint8_t>& memory, std::size_t covered) const;
  bool MemoryMatchesImage() const;
  [[noreturn]] void Fail(const std::string& what) const;

  const WireScript script_;
  const std::string modelDirectory_;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> flashBefore_;
  std::vector<std::uint8_t> eepromBefore_;
  std::shared_ptr<WireLine> line_;
  COMport port_;
  Transceiver transceiver_;
  ProgramState state_;
  UnattendedShell shell_{transceiver_};
  DeviceOperations operations_{state_, transceiver_, shell_};
};
