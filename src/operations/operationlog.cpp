/*
 * Turns a finished operation into one JSON line and appends it to the log file, and computes the
 * SHA-256 values such a line carries. Record calls Append, which stamps a copy of the entry, has
 * JsonLine add the run's context and hands the text to AppendToLog. The context must therefore be
 * set before the first entry is recorded, or its fields come out empty. A failed append leaves its
 * reason in lastError_, which Record passes on once.
 */
#include "operations/operationlog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <filesystem>

#include "operations/jsontext.h"
#include "platform/appendfile.h"
#include "platform/userfolders.h"

OperationLog::OperationLog(std::string path) : path_(std::move(path)) {}

std::string OperationLog::DefaultPath() {
  const std::string state = UserStateFolder();
  if (state.empty()) return {};
  return (std::filesystem::path(state) / "log.jsonl").string();
}

// The id is the time in hexadecimal milliseconds, a dash, and 32 random bits padded with zeros to
// 8 hexadecimal digits.
std::string OperationLog::NewRunId() {
  // The time tells runs apart in order; the random part tells apart runs that start in
  // the same millisecond (two buses of one line, two machines).
  return QStringLiteral("%1-%2")
      .arg(QDateTime::currentMSecsSinceEpoch(), 0, 16)
      .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
      .toStdString();
}

// QJsonObject keeps its keys sorted, so the order of these assignments does not show in the line.
// Compact output has no line breaks, which keeps an entry on one line.
std::string OperationLog::JsonLine(const LogEntry& entry) const {
  QJsonObject object;
  object["version"] = SchemaVersion;
  object["time"] = JsonText(entry.Time);
  object["time_ms"] = static_cast<qint64>(entry.TimeMs);
  object["run"] = JsonText(context_.Run);
  object["program"] = JsonText(context_.Program);
  object["port"] = JsonText(context_.Port);
  object["device"] = JsonText(entry.Device);
  object["address"] = entry.Address;
  object["model"] = JsonText(entry.Model);
  object["signature"] = JsonText(entry.Signature);
  object["operation"] = JsonText(entry.Operation);
  object["file"] = JsonText(entry.File);
  object["sha256"] = JsonText(entry.Sha256);
  object["outcome"] = JsonText(entry.Result);
  // A missing exit code is written as JSON null, so the key is still present.
  object["exit_code"] = entry.ExitCode ? QJsonValue(*entry.ExitCode) : QJsonValue();
  object["error"] = JsonText(entry.Error);
  object["checksum_rereads"] = entry.ChecksumRereads;
  object["repeated_requests"] = entry.RepeatedRequests;
  object["partial_image"] = JsonText(entry.PartialImage);
  object["eeprom_merged"] = entry.EepromMerged;
  // Cut, not rounded, to whole milliseconds: 1.23456 becomes 1234 and then 1.234.
  object["seconds"] = static_cast<double>(static_cast<long long>(entry.Seconds * 1000)) / 1000;
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

bool OperationLog::Append(const LogEntry& entry) {
  // Logging switched off counts as success, so Record reports no failure for it.
  if (path_.empty()) return true;
  LogEntry stamped = entry;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Both stamps come from the same now, so they name the same moment; a value the caller has set
  // is kept.
  if (stamped.Time.empty()) stamped.Time = now.toString(Qt::ISODate).toStdString();
  if (stamped.TimeMs == 0) stamped.TimeMs = now.toMSecsSinceEpoch();
  return AppendToLog(path_, JsonLine(stamped) + "\n", lastError_);
}

void OperationLog::Record(const LogEntry& entry) {
  // The flag lasts as long as this object, so a log that stays unwritable is reported once, not
  // after each operation.
  if (!Append(entry) && !failureReported_) {
    failureReported_ = true;
    if (failureReporter_) failureReporter_(lastError_);
  }
  // Called after a failed append too.
  if (recorded_) recorded_();
}

std::string Sha256Of(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// Feeding the hash line by line avoids building the whole file in memory. The last line gets its
// CR LF as well, and no lines at all give the hash of empty input.
std::string Sha256OfLines(const TextLines& lines) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const std::string& line : lines) {
    hash.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    hash.addData(QByteArrayView("\r\n", 2));
  }
  return hash.result().toHex().toStdString();
}

std::string Sha256OfFile(const std::string& path) {
  QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Reads the file to its end; a read error gives an empty result rather than the hash of a part.
  if (!hash.addData(&file)) return {};
  return hash.result().toHex().toStdString();
}
