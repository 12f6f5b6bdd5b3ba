/*
 * Holds the reports and ends that the operation handlers share. The Report methods only tell the
 * user; the End methods report first and then call EndOperation, because the exchange may add the
 * partial image to the status text already set.
 */
#include "operations/handler.h"

#include "operations/exchange.h"
#include "operations/hextext.h"

// A pure virtual destructor still needs this body, since the destructors of derived classes call
// it.
Handler::~Handler() = default;

void Handler::ReportProtocolError() {
  Context.Shell.ShowError("Error of the protocol of connection.");
}

void Handler::ReportUnsupported() {
  Context.Shell.ShowError("The required device\n doesn't support this command.");
}

void Handler::ReportOutOfRange() {
  Context.Shell.ShowError("Attempt of access out of limits\n of resolved address space.");
}

void Handler::ReportComplete() {
  Context.Exchange.SetStatusText("Complete successfully");
  Context.Shell.Beep();
}

void Handler::ReportWriteError(std::int32_t byteNumber) {
  // Byte 416 reads "01A0".
  Context.Exchange.SetStatusText("Write error in byte: " +
                                 HexText(static_cast<std::uint32_t>(byteNumber)));
  Context.Shell.ShowError(Context.State.CurrentDevice.DeviceName + " write error.");
}

void Handler::EndWithProtocolError() {
  ReportProtocolError();
  EndOperation(Outcome::ProtocolError);
}

void Handler::EndSuccessfully() {
  ReportComplete();
  EndOperation(Outcome::Complete);
}

void Handler::EndOperation(Outcome outcome) { Context.Exchange.EndOperation(outcome); }
