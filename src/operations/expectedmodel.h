#pragma once

#include <string>
#include <vector>

#include "operations/plc.h"

// --expect: the models a firmware suits. A MODEL of exactly six hexadecimal digits is a
// signature (1E950F, either letter case); any other text is a device name, compared
// ignoring letter case with the model file's DEVICE.

// True when the identified device is one of the expected models.
bool IsExpectedModel(const PLC& device, const std::vector<std::string>& expected);

// The refusal: "ATmega16 (signature 1E9403) is not the expected model: ATmega328P".
std::string UnexpectedModelText(const PLC& device, const std::vector<std::string>& expected);
