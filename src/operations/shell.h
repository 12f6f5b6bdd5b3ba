#pragma once

#include <cstdint>
#include <string>

#include "operations/outcome.h"

// What the operations need of the program around them: the main window, the command
// line, or a test's recorder. Every call comes from the user-interface thread (or work
// serialised with it).
class Shell {
 public:
  virtual ~Shell() = default;

  // Modal error box (caption "Tarvelin v2.1", deliberately not the program's version);
  // returns when the user closes it.
  virtual void ShowError(const std::string& text) = 0;
  // Modal question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // The same question with No as the default answer, for a question that warns.
  virtual bool AskYesNoDefaultNo(const std::string& text) { return AskYesNo(text); }
  // The lamp images: grey (no device yet), green (identified), red (not found or lost).
  static constexpr std::uint8_t GreyLamp = 0;
  static constexpr std::uint8_t GreenLamp = 1;
  static constexpr std::uint8_t RedLamp = 2;
  // Shows one of the lamp images above.
  virtual void SetLamp(std::uint8_t index) = 0;
  // Disables the six operation buttons and Open File.
  virtual void DisableCommands() = 0;
  // Re-enables the buttons from Connected and the file flags and sets the progress to 0.
  // Ends every operation (the operations themselves make the transceiver stop listening).
  virtual void RestoreControls() = 0;
  // The outcome text (status panel 2).
  virtual void SetStatusText(const std::string& text) = 0;
  // A note for the verbose output only (the command line's -v): each page asked for
  // again, each repeated request, the EEPROM read before a merged write. The window
  // shows none.
  virtual void ShowDetail(const std::string& text) { (void)text; }
  virtual void SetProgressMaximum(int maximum) = 0;
  virtual void SetProgress(int position) = 0;
  // The device text of the identification ("Device not found" or the device name).
  virtual void ShowDeviceText(const std::string& text) = 0;
  // Sets the save dialog's filter ("Flash data (.hex)|*.hex") and default extension.
  virtual void SetSaveDialog(const std::string& filter, const std::string& defaultExtension) = 0;
  // The save step after a successful read, with the data already in SourceLines as
  // Intel HEX: offer to save them (the controls are restored after it returns). False
  // when a save was tried and failed, its message shown; an offer declined is no failure.
  virtual bool SaveReadData() = 0;
  // Where the last SaveReadData saved the data ("-" for standard output); empty when
  // they were not saved.
  virtual std::string SavedPath() const { return {}; }
  // The SHA-256 of the bytes the last SaveReadData saved (or tried to) when they were not
  // SourceLines' Intel HEX text (a save in another format); empty: those of SourceLines.
  virtual std::string SavedSha256() const { return {}; }
  // The short sound of a successful end.
  virtual void Beep() = 0;
  // Called once when an operation has ended, in whatever way, after its last message
  // (for a read: after SaveReadData). The window needs nothing of it.
  virtual void OperationEnded(Outcome outcome) { (void)outcome; }
};
