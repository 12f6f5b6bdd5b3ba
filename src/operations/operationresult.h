#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations/outcome.h"
#include "operations/pageranges.h"

// What one operation did besides how it ended, for what the command line's summary and
// JSON, the log line and the window show of it. DeviceOperations::LastResult() holds it
// from the operation's end (Shell::OperationEnded is called with it complete) until the
// next operation starts.
struct OperationResult {
  Outcome End = Outcome::Complete;
  // Flash read or verification: pages asked for again because their block came with a
  // bad checksum.
  int ChecksumRereads = 0;
  // Write: requests for a page (flash) or for the image (EEPROM) that the device had
  // been sent before; each was served again.
  int RepeatedRequests = 0;
  // Write: blocks handed to the line, repeats included.
  int BlocksSent = 0;
  // Flash write: the image's page count, and the pages of it sent at least once.
  std::uint32_t ImagePages = 0;
  std::vector<PageSpan> PagesSent;
  // A write that did not end well after part of the image had gone out: the device now
  // holds a partial image. PartialImageText says so for the status text:
  // "partial image: pages 0-266 of 1024 sent".
  bool PartialImage = false;
  std::string PartialImageText;
  // EEPROM write of a file that leaves bytes unset between 0 and its end: the EEPROM was
  // read first and the file's bytes merged onto what it held.
  bool EepromMerged = false;
};

// "partial image: pages 0-266 of 1024 sent" for a flash write, "partial image: the
// EEPROM data were sent, the write did not end" for an EEPROM write.
std::string PartialImageText(const OperationResult& result);
