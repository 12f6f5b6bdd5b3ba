/*
 * Hands over the EEPROM data at once, requesting nothing further.
 */
#include "operations/readeepdatahandler.h"

#include "operations/exchange.h"

void ReadEEPDataHandler::OnData() { HandOverReadData(); }
