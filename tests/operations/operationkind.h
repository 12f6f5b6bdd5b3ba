#pragma once

#include <string>

#include "operations/deviceoperations.h"

// The six operations, for tables of cases that hold for each.
enum class Operation { WriteFlash, WriteEEP, ReadFlash, ReadEEP, VerifyFlash, VerifyEEP };

inline constexpr Operation AllOperations[] = {Operation::WriteFlash,  Operation::WriteEEP,
                                              Operation::ReadFlash,   Operation::ReadEEP,
                                              Operation::VerifyFlash, Operation::VerifyEEP};

const char* OperationName(Operation operation);
bool IsFlash(Operation operation);
// Clicks the operation's button.
void Click(DeviceOperations& ops, Operation operation);
