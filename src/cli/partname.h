#pragma once

#include <optional>
#include <string>

// avrdude's -p names the part, ours the port. The model a part name stands for, as
// --expect takes it: "m328p" and "atmega328p" are ATmega328P. None for anything else,
// and none for a name that is a file here (a port in the working directory), so that
// every real port name stays a port.
std::optional<std::string> ModelOfPartName(const std::string& text);
