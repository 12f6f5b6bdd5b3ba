#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/devicetarget.h"
#include "cli/options.h"
#include "operations/exitcode.h"
#include "operations/outcome.h"
#include "operations/plc.h"

// What happened to one device in one operation (for -U, a device has one per operation).
struct DeviceResult {
  DeviceTarget Target;
  MemoryOperation Op;              // the operation it ran
  bool Answered = false;           // a signature came back
  bool Identified = false;         // and its model file was loaded
  PLC Device;                      // signature, model name and sizes (when identified)
  std::vector<std::string> Steps;  // the operations run, e.g. write-flash, verify-flash
  bool Verified = false;           // a verify read the memory back and found it as the file
  int ChecksumRereads = 0;         // pages asked for again after a bad checksum, all steps
  int RepeatedRequests = 0;        // requests of the device repeated, all steps
  std::string PartialImage;        // "partial image: pages 0-266 of 1024 sent"; empty if none
  std::string File;                // the file written by a read, when it was saved
  ExitCode Code = ExitCode::Success;
  Outcome Result = Outcome::Complete;  // in the words of the log
  std::string Status;                  // the last status text
  std::vector<std::string> Errors;
  std::vector<std::string> PortReason;  // why the port failed, when it did
  double Seconds = 0;
  // -U: the operations that an earlier one's failure left unrun, as given ("eeprom:w:cal.eep").
  std::vector<std::string> NotRun;
};

// What happened in one run.
struct RunReport {
  Command Cmd = Command::Identify;
  std::string File;
  std::string Port;
  std::int32_t Baudrate = 0;
  std::vector<DeviceResult> Devices;
  ExitCode Code = ExitCode::Success;
  std::string Error;                    // the failure that stopped the run before the devices
  std::vector<std::string> PortReason;  // why the port failed to open, when it did
};
