/*
 * Keeps one yes/no choice per memory in QSettings, reading a missing key as true and syncing after
 * each change.
 */
#include "app/writeverifysetting.h"

#include <QSettings>

namespace {

// Renaming a key orphans the stored choice, which then reads as true again.
const QString FlashKey = QStringLiteral("WriteVerifyFlash");
const QString EepromKey = QStringLiteral("WriteVerifyEEPROM");

}  // namespace

WriteVerifySetting::WriteVerifySetting(const QString& settingsFile)
    : settings_(
          settingsFile.isEmpty()
              ? std::make_unique<QSettings>(QStringLiteral("tarvelin"), QStringLiteral("tarvelin"))
              : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)) {}

// Defined here because unique_ptr needs the complete QSettings type, which the header only
// declares.
WriteVerifySetting::~WriteVerifySetting() = default;

// A write is verified unless the user chose otherwise, as avrdude's writes are.
bool WriteVerifySetting::Flash() const { return settings_->value(FlashKey, true).toBool(); }

bool WriteVerifySetting::Eeprom() const { return settings_->value(EepromKey, true).toBool(); }

void WriteVerifySetting::SetFlash(bool verify) {
  settings_->setValue(FlashKey, verify);
  settings_->sync();
}

void WriteVerifySetting::SetEeprom(bool verify) {
  settings_->setValue(EepromKey, verify);
  settings_->sync();
}
