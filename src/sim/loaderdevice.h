#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/loadercodes.h"
#include "sim/loadercounters.h"
#include "sim/loadersetup.h"
#include "sim/rxcharacter.h"
#include "sim/txsegment.h"

// A model of the resident loader firmware of one device on the bus. It is driven
// character by character and answers with timed segments, so the simulated bus and a
// pseudo-terminal test can both carry it.
//
// It ignores every character until one with the ninth bit set carries its own address;
// any other character with the ninth bit set makes it ignore again. After its address
// (and the address pause, when the caller tells it the quiet before each character) it
// takes three command bytes (command, parameter high, parameter low) and serves the
// signature query, flash and EEPROM writes, page reads and EEPROM reads. It checks the
// checksum of every block it receives: a bad block is asked for again, up to three
// times in a row, then answered with REPLY_WRITE_ERROR at the block's first byte. It
// waits without limit for command bytes and for the first byte of a block; once a
// block has begun, silence longer than RxTimeout drops it.
class LoaderDevice {
 public:
  // Throws std::invalid_argument for a flash or page size of 0 or initial memory larger
  // than the memory.
  explicit LoaderDevice(const LoaderSetup& setup);

  // A host character has arrived (its stop bit ended). What the device sends in answer
  // is appended to `answer` (see TxSegment for the delays). A command whose first byte
  // came sooner than Timings().AddressPause after the address byte is ignored, counted
  // and noted (see TakeNotes).
  void Receive(const RxCharacter& character, std::vector<TxSegment>& answer);
  // The same for a character that arrived at line time `at`, the quiet before it unknown.
  void Receive(std::uint8_t byte, bool ninthBit, std::chrono::nanoseconds at,
               std::vector<TxSegment>& answer);

  // Power-up: listening for its address, no exchange in progress. Memory is kept.
  void Reset();

  // The time of one character on the line (unscaled); sets the default acknowledge gap.
  void SetCharacterTime(std::chrono::nanoseconds characterTime);

  std::uint8_t Address() const { return address_; }
  std::uint32_t Signature() const { return signature_; }
  std::size_t FlashSize() const { return flash_.size(); }
  std::size_t EepromSize() const { return eeprom_.size(); }
  std::size_t PageSize() const { return pageSize_; }

  LoaderFaults& Faults() { return faults_; }
  LoaderTimings& Timings() { return timings_; }
  const LoaderCounters& Counters() const { return counters_; }

  const std::vector<std::uint8_t>& Flash() const { return flash_; }
  const std::vector<std::uint8_t>& Eeprom() const { return eeprom_; }
  // Replaces the memory contents; a shorter vector leaves the rest erased (0xFF).
  // Throws std::invalid_argument when it is larger than the memory.
  void SetFlash(const std::vector<std::uint8_t>& contents);
  void SetEeprom(const std::vector<std::uint8_t>& contents);

  // True when it waits for its address (no exchange in progress).
  bool Listening() const { return state_ == State::Ignoring; }
  // How many more characters without the ninth bit it takes, for certain, without
  // answering (the largest size_t while it listens for its address); after a character with the
  // ninth bit it is AfterAddressQuiet. The bus sleeps through those characters instead
  // of waking for each: only the last byte of a command or a block can bring an answer.
  std::size_t QuietCharacters() const;
  static constexpr std::size_t AfterAddressQuiet = 2;
  // True once after each write exchange has ended (its memory may have changed).
  bool TakeWriteEnded();
  // The bytes of each memory that the host's writes have written since the last call, a
  // flag per byte (SetFlash and SetEeprom do not count): what a state file must take.
  struct Written {
    std::vector<bool> Flash;
    std::vector<bool> Eeprom;
  };
  Written TakeWritten();
  // What it noticed about the host since the last call (a command ignored, and why), a
  // line each, oldest first.
  std::vector<std::string> TakeNotes();

 private:
  enum class State { Ignoring, Command, Block };
  enum class BlockKind { FlashPage, Eeprom };

  void OnAddress(std::uint8_t byte);
  bool CommandTooSoon(const RxCharacter& character);
  void OnCommandByte(std::uint8_t byte, std::vector<TxSegment>& answer);
  void OnBlockByte(std::uint8_t byte, std::vector<TxSegment>& answer);
  void Dispatch(std::uint8_t command, std::uint16_t parameter, std::vector<TxSegment>& answer);
  void StartFlashWrite(std::uint16_t lastPage, std::vector<TxSegment>& answer);
  void StartEepromWrite(std::uint16_t count, std::vector<TxSegment>& answer);
  void RequestPage(int page, std::chrono::nanoseconds after, std::vector<TxSegment>& answer);
  void RequestEeprom(std::size_t count, std::chrono::nanoseconds after,
                     std::vector<TxSegment>& answer);
  void ExpectBlock(BlockKind kind, int page, std::size_t count);
  void BadBlock(std::vector<TxSegment>& answer);
  void FinishFlashPage(std::vector<TxSegment>& answer);
  void FinishEeprom(std::vector<TxSegment>& answer);
  void EndWrite(LoaderReply reply, std::uint16_t parameter, std::chrono::nanoseconds after,
                std::vector<TxSegment>& answer);
  void SendPage(std::uint16_t page, std::vector<TxSegment>& answer);
  void SendEeprom(std::vector<TxSegment>& answer);
  bool SendFrame(LoaderReply code, std::uint16_t parameter, std::chrono::nanoseconds after,
                 std::vector<TxSegment>& answer);
  bool SendBytes(std::vector<std::uint8_t> frame, std::chrono::nanoseconds after,
                 std::vector<TxSegment>& answer);
  void SendBlock(const std::vector<std::uint8_t>& data, int page, std::vector<TxSegment>& answer);
  bool Silent() const;
  bool IsUnsupported(std::uint8_t command) const;
  bool PageRefused(std::size_t page) const;
  // Pages 0 to lastPage in the order a flash write asks for them.
  static std::vector<int> PagesInOrder(int lastPage, PageOrder order);
  std::size_t PageCount() const;
  std::chrono::nanoseconds AckGap() const;
  std::chrono::nanoseconds SplitPause() const;

  std::uint8_t address_;
  std::uint32_t signature_;
  std::size_t pageSize_;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> eeprom_;
  LoaderTimings timings_;
  LoaderFaults faults_;
  LoaderCounters counters_;
  std::chrono::nanoseconds characterTime_{0};

  State state_ = State::Ignoring;
  std::uint8_t commandBytes_[3] = {};
  std::size_t commandCount_ = 0;

  // The write exchange in progress.
  BlockKind blockKind_ = BlockKind::FlashPage;
  int blockPage_ = 0;
  int lastPage_ = 0;
  // The pages of the write in the order the device asks for them, and how far it got.
  std::vector<int> pageOrder_;
  std::size_t orderAt_ = 0;
  std::size_t blockExpected_ = 0;
  std::vector<std::uint8_t> block_;
  std::chrono::nanoseconds lastReceived_{0};
  int badInARow_ = 0;
  bool writeEnded_ = false;
  Written written_;
  std::vector<std::string> notes_;
};
