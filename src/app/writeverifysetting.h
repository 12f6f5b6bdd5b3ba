#pragma once

#include <QString>
#include <memory>

class QSettings;

// Whether a write is followed by its verify, per memory: ticked unless the user unticked
// it, and kept in the program's settings from one session to the next.
class WriteVerifySetting {
 public:
  // Settings in the given INI file; empty for the user's own settings of the program.
  explicit WriteVerifySetting(const QString& settingsFile);
  ~WriteVerifySetting();

  bool Flash() const;
  bool Eeprom() const;
  void SetFlash(bool verify);
  void SetEeprom(bool verify);

 private:
  std::unique_ptr<QSettings> settings_;
};
