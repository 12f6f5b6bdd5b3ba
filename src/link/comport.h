#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "link/porterror.h"
#include "link/receiver.h"
#include "link/serialdevice.h"

// The one serial port: opens the line, switches the ninth bit (MARK for a device's
// address byte, SPACE for everything else), writes through a writer thread and hands
// every received chunk to ActiveReceiver through a reader thread. It knows nothing of
// frames or checksums; the Transceiver is its only user.
//
// Chunks: after the first byte the reader keeps reading until the line has been quiet
// for the chunk gap, or the buffer is full. Each chunk is processed on the thread of
// the Qt event loop that created the port (the user-interface thread), one at a time
// and in order; the reader waits for that processing to end, then zero-fills RxBuffer.
class COMport {
public:
  static constexpr int BufferSize = 4098;

  // The process-wide port.
  static COMport& Instance();

  COMport();
  ~COMport();  // stops both threads and closes the line
  COMport(const COMport&) = delete;
  COMport& operator=(const COMport&) = delete;

  std::string Name;           // set first by Open, also when opening fails
  std::int32_t TxCount = 0;   // bytes of TxBuffer in the next write
  std::int32_t RxCount = 0;   // bytes of the current chunk
  std::uint8_t RxBuffer[BufferSize] = {};
  std::uint8_t TxBuffer[BufferSize] = {};
  Receiver* ActiveReceiver = nullptr;  // must be set before Open
  std::uint8_t* const RxData = RxBuffer;
  std::uint8_t* const TxData = TxBuffer;
  int LastErrno = 0;          // the system's reason for the last failure, 0 if none known

  // Chooses the device behind a port name (default: the real termios port).
  void SetDeviceFactory(SerialDeviceFactory factory);
  // Quiet time that ends a chunk; zero (the default) means the device's own
  // SerialDevice::ChunkGap.
  void SetChunkGap(std::chrono::microseconds gap);

  // Opens the named port at the baud rate and starts the threads. Throws PortError.
  void Open(const std::string& name, std::int32_t baud);
  // Stops the threads and closes the line; harmless on a closed port.
  void Close();
  bool IsOpen() const;
  // Switches the sending parity after the previous send has left the line.
  // Closes the port and throws PortError on failure.
  void SetParity(Parity parity);
  // The address byte with MARK parity, then a 4 ms pause. Throws PortError.
  void SendAddress(std::uint8_t address);
  // Command and parameter bytes with SPACE parity; returns at once. Throws PortError.
  void SendCommandBytes(std::uint8_t command, std::uint8_t high, std::uint8_t low);
  // The first count bytes of TxBuffer with SPACE parity; returns at once.
  // Throws PortError (also for a count beyond the buffer: nothing is sent).
  void SendBuffer(std::int32_t count);

  // The device behind the open port (tests look at it); null while closed.
  SerialDevice* Device() const;

private:
  struct Threads;
  std::unique_ptr<Threads> threads_;
  SerialDeviceFactory factory_;
  std::chrono::microseconds gap_{0};
};
