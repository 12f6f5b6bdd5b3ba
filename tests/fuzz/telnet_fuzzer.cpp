// The telnet decoder takes whatever a network server sends: any bytes, cut anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "serial/telnetcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets where the stream is cut into reads.
  const std::size_t piece = data[0] % 17 + 1;
  ++data;
  --size;

  TelnetDecoder decoder;
  std::vector<TelnetCommand> commands;
  std::vector<std::uint8_t> decoded;
  std::vector<std::uint8_t> out(piece);
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t count = size - at < piece ? size - at : piece;
    const std::size_t got = decoder.Decode(data + at, count, out.data(), commands);
    if (got > count) std::abort();
    decoded.insert(decoded.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got));
  }
  for (const TelnetCommand& command : commands) {
    if (command.Payload.size() > TelnetDecoder::LongestPayload) std::abort();
  }

  // Data escaped by the encoder come back unchanged and without commands.
  std::vector<std::uint8_t> encoded;
  Telnet::AppendData(encoded, data, size);
  TelnetDecoder again;
  std::vector<TelnetCommand> none;
  std::vector<std::uint8_t> back(encoded.size());
  const std::size_t got = again.Decode(encoded.data(), encoded.size(), back.data(), none);
  if (got != size || !none.empty()) std::abort();
  for (std::size_t i = 0; i < size; ++i) {
    if (back[i] != data[i]) std::abort();
  }
  return 0;
}
