#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "app/batchrun.h"

class FileDialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The "Several nodes" dialog: which nodes of the device list, which flash and/or EEPROM
// file, whether to verify; Start runs them in turn with a result row per node and a
// summary; Stop ends the run after the node in progress.
class TBatchForm : public QDialog {
  Q_OBJECT
 public:
  struct Request {
    std::vector<BatchRun::Node> Nodes;
    std::string FlashFile;   // empty: no flash write
    std::string EepromFile;  // empty: no EEPROM write
    bool Verify = true;
    // The model every node must be; empty: the model of the first node identified.
    std::string Model;
  };
  using Starter = std::function<void(const Request&)>;

  // nodes: every entry of the device list, all checked at first; the file fields start
  // with the given paths; models: the ones the operator may name as the nodes' model.
  TBatchForm(const std::vector<BatchRun::Node>& nodes, const std::string& flashFile,
             const std::string& eepromFile, const std::vector<std::string>& models,
             FileDialogs* dialogs, QWidget* parent);

  void SetStarter(Starter starter) { starter_ = std::move(starter); }
  // While a run goes on, Start and Close are disabled and Stop asks it to stop.
  void SetRunning(BatchRun* run);
  void AddRow(const BatchRun::Row& row);
  void ShowSummary(const QString& summary);
  // How far the node in progress has come: "Flash write of fw.hex to Pump (17),
  // ATmega328P: page 3 (4 of 256)", with a bar; an empty text clears both.
  void ShowProgress(const QString& text, int position, int maximum);

 protected:
  void reject() override;  // Escape and the close button wait for the run's end

 private:
  void StartButtonClick();
  void Browse(QLineEdit* edit, const QString& filter);

  FileDialogs* dialogs_;
  Starter starter_;
  BatchRun* run_ = nullptr;
  QListWidget* nodeList_ = nullptr;
  QLineEdit* flashEdit_ = nullptr;
  QLineEdit* eepromEdit_ = nullptr;
  QCheckBox* verifyCheckBox_ = nullptr;
  QComboBox* modelComboBox_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QTableWidget* resultTable_ = nullptr;
  QLabel* summaryLabel_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
};
