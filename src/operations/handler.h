#pragma once

#include <cstdint>

#include "operations/operationcontext.h"
#include "operations/outcome.h"

// The root of the operation handlers. Exactly one instance of each leaf lives for the
// whole run; the exchange selects among them. Carries the fixed outcome reports, which
// never restore the controls: the caller ends the operation afterwards.
class Handler {
 public:
  virtual ~Handler() = 0;
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  // Error box "Error of the protocol of connection."
  void ReportProtocolError();
  // Error box "The required device\n doesn't support this command."
  void ReportUnsupported();
  // Error box "Attempt of access out of limits\n of resolved address space."
  void ReportOutOfRange();
  // Status text "Complete successfully", then the completion sound.
  void ReportComplete();
  // Status text "Write error in byte: " with the byte number in hexadecimal (at least
  // four digits), then the error box DeviceName + " write error."
  void ReportWriteError(std::int32_t byteNumber);

 protected:
  explicit Handler(OperationContext& context) : Context(context) {}

  // The protocol error box, then the end of the operation with the controls restored.
  void EndWithProtocolError();
  // "Complete successfully" with its sound, then the end with the controls restored.
  void EndSuccessfully();
  // Restores the controls and tells the shell how the operation ended.
  void EndOperation(Outcome outcome);

  OperationContext& Context;
};
