#pragma once

// How an operation (or an identification) ended; the window ignores it, the command
// line turns it into its summary and exit code.
enum class Outcome {
  Complete,           // "Complete successfully"
  Declined,           // the user answered No; nothing was sent
  SourceFormatError,  // the source file is not valid Intel HEX
  SourceTooBig,       // the source image is longer than the memory
  Refused,            // the device model or the image cannot be served (nothing sent)
  DeviceNotFound,     // no signature, or it no longer matches: the device is lost
  PortError,          // a send failed: the port is closed, the device is lost
  ProtocolError,      // wrong address, unexpected code, data overrun
  Unsupported,        // the device does not support the command
  OutOfRange,         // the access lies outside the device's address space
  WriteError,         // the device reports a write error
  ChecksumError,      // a page or the EEPROM kept arriving with a bad checksum
  DataDiffer,         // verification found a difference
  TimedOut,           // "Time overflow"
  Cancelled,          // "Cancelled..."
  SaveFailed          // the data were read but could not be saved
};
