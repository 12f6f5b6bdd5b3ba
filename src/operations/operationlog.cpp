#include "operations/operationlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>

#include "platform/appendfile.h"

namespace {

std::string StateHome() {
  const QByteArray state = qgetenv("XDG_STATE_HOME");
  if (!state.isEmpty() && state.startsWith('/')) return state.toStdString();
  const QByteArray home = qgetenv("HOME");
  if (home.isEmpty()) return {};
  return home.toStdString() + "/.local/state";
}

QString Text(const std::string& text) { return QString::fromLocal8Bit(text); }

bool WriteLine(int fd, const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t written = ::write(fd, line.data() + done, line.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

OperationLog::OperationLog(std::string path) : path_(std::move(path)) {}

std::string OperationLog::DefaultPath() {
  const std::string state = StateHome();
  if (state.empty()) return {};
  return state + "/tarvelin/log.jsonl";
}

std::string OperationLog::JsonLine(const LogEntry& entry) {
  QJsonObject object;
  object["time"] = Text(entry.Time);
  object["device"] = Text(entry.Device);
  object["address"] = entry.Address;
  object["model"] = Text(entry.Model);
  object["operation"] = Text(entry.Operation);
  object["file"] = Text(entry.File);
  object["sha256"] = Text(entry.Sha256);
  object["outcome"] = Text(entry.Result);
  object["seconds"] = static_cast<double>(static_cast<long long>(entry.Seconds * 1000)) / 1000;
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

bool OperationLog::Append(const LogEntry& entry) {
  if (path_.empty()) return true;
  LogEntry stamped = entry;
  if (stamped.Time.empty())
    stamped.Time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
  const int fd = OpenAppendFile(path_, lastError_);
  if (fd < 0) return false;
  const bool written = WriteLine(fd, JsonLine(stamped) + "\n");
  const int reason = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    lastError_ = "Cannot write the log " + path_ + ": " + std::strerror(written ? errno : reason);
    return false;
  }
  return true;
}

std::string OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Complete:
      return "complete";
    case Outcome::Declined:
      return "declined";
    case Outcome::SourceFormatError:
      return "source-format-error";
    case Outcome::SourceTooBig:
      return "source-too-big";
    case Outcome::Refused:
      return "refused";
    case Outcome::DeviceNotFound:
      return "device-not-found";
    case Outcome::PortError:
      return "port-error";
    case Outcome::ProtocolError:
      return "protocol-error";
    case Outcome::Unsupported:
      return "unsupported";
    case Outcome::OutOfRange:
      return "out-of-range";
    case Outcome::WriteError:
      return "write-error";
    case Outcome::ChecksumError:
      return "checksum-error";
    case Outcome::DataDiffer:
      return "data-differ";
    case Outcome::TimedOut:
      return "time-overflow";
    case Outcome::Cancelled:
      return "cancelled";
    case Outcome::SaveFailed:
      return "save-failed";
  }
  return "unknown";
}

std::string Sha256Of(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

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
  if (!hash.addData(&file)) return {};
  return hash.result().toHex().toStdString();
}
