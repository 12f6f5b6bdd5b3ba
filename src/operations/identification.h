#pragma once

#include <cstdint>
#include <string>

#include "link/transceiver.h"
#include "operations/programstate.h"
#include "operations/shell.h"

// Identifies the device at a bus address: Connected false and controls restored, the
// signature query, then the model file from modelDirectory ("AVR_signatures" beside the
// executable). On success: device text, status cleared, green lamp, Connected true,
// controls restored. No answer: "Device not found" and the red lamp; an answer from
// another address likewise, with the status text "Address <asked> answered as <other>". A model
// file that cannot be opened or holds a bad value: an error box, Connected stays false. Returns
// Connected.
bool IdentifyDevice(ProgramState& state, Transceiver& transceiver, Shell& shell,
                    std::uint8_t address, const std::string& modelDirectory);
