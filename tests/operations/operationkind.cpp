/*
 * Maps an enum value to a readable name, a memory kind or a button click, so that one loop body
 * can run a table of cases over the operations.
 */
#include "operationkind.h"

const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::WriteFlash:
      return "write flash";
    case Operation::WriteEEP:
      return "write EEPROM";
    case Operation::ReadFlash:
      return "read flash";
    case Operation::ReadEEP:
      return "read EEPROM";
    case Operation::VerifyFlash:
      return "verify flash";
    case Operation::VerifyEEP:
      return "verify EEPROM";
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // about a missing case.
  return "?";
}

// A value not listed here counts as EEPROM, so a new flash operation must be added.
bool IsFlash(Operation operation) {
  return operation == Operation::WriteFlash || operation == Operation::ReadFlash ||
         operation == Operation::VerifyFlash;
}

void Click(DeviceOperations& ops, Operation operation) {
  switch (operation) {
    case Operation::WriteFlash:
      ops.WriteFlashButtonClick();
      return;
    case Operation::WriteEEP:
      ops.WriteEEPButtonClick();
      return;
    case Operation::ReadFlash:
      ops.ReadFlashButtonClick();
      return;
    case Operation::ReadEEP:
      ops.ReadEEPButtonClick();
      return;
    case Operation::VerifyFlash:
      ops.VerifyFlashButtonClick();
      return;
    case Operation::VerifyEEP:
      ops.VerifyEEPButtonClick();
      return;
  }
}
