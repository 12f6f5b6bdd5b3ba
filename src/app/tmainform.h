#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/appenvironment.h"
#include "app/dataorigin.h"
#include "app/lampslist.h"
#include "app/operationprogress.h"
#include "app/tbatchform.h"
#include "operations/operationlog.h"
#include "operations/sequence.h"
#include "operations/shell.h"

class DeviceOperations;
class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QScrollBar;
class QWheelEvent;
class QMenu;
class QShowEvent;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class StatusBar;
class TAboutForm;
class TLogForm;

class Transceiver;
struct ProgramState;

// The main window. Its controls carry their names (findChild by "WriteFlashButton"),
// places and sizes in pixels; it implements the Shell that the operations report to,
// and its buttons start the operations. It never owns the port or the protocol.
class TMainForm : public QWidget, public Shell {
  Q_OBJECT
 public:
  static constexpr int ClientWidth = 345;
  static constexpr int ClientHeight = 459;

  // Builds the window in its design state (the open button and the device list still
  // disabled). The state, the transceiver and the environment's boxes and dialogs
  // must outlive the window.
  TMainForm(ProgramState& state, Transceiver& transceiver, AppEnvironment environment,
            QWidget* parent = nullptr);
  ~TMainForm() override;

  // The start-up: reads config.cfg, opens the port, fills the device list from
  // items.cfg, loads prefix.cfg and enables the window. False after the reason has
  // been shown (a box, or the port's own box); the program then ends with exit code 0.
  bool StartUp();

  // Fits the window into the screen's available area: at its place when it fits, else
  // moved as little as needed; a window taller than the area is cut to the area's height
  // and its controls scroll, so that its title bar and status bar can be reached.
  void FitToScreen(const QRect& available);

  // The box that the "?" button shows; null shows nothing.
  void SetAboutForm(TAboutForm* about);
  DeviceOperations& Operations() { return *operations_; }

  // Shell.
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  bool AskYesNoDefaultNo(const std::string& text) override;
  void SetLamp(std::uint8_t index) override;
  void DisableCommands() override;
  void RestoreControls() override;
  void SetStatusText(const std::string& text) override;
  void SetProgressMaximum(int maximum) override;
  void SetProgress(int position) override;
  void ShowDeviceText(const std::string& text) override;
  void SetSaveDialog(const std::string& filter, const std::string& defaultExtension) override;
  bool SaveReadData() override;
  std::string SavedPath() const override { return readDataUnsaved_ ? "" : sourcePath_; }
  void Beep() override;
  // Ends the window's record of the running operation, says in the status what
  // completed (or that the save failed), then emits OperationFinished.
  void OperationEnded(Outcome outcome) override;

  // The lamp index last drawn.
  std::uint8_t LampIndex() const { return lampIndex_; }
  // True from an operation button's click until the operation has ended.
  bool OperationRunning() const { return operationRunning_; }
  // True from an operation button's click until its last step (the verify of a Write +
  // Verify) has ended.
  bool SequenceRunning() const;

 protected:
  // Closing while an operation runs asks first; on Yes the exchange is cancelled.
  void closeEvent(QCloseEvent* event) override;
  // The first show keeps the window within the screen's available area.
  void showEvent(QShowEvent* event) override;
  // Enter on a focused button presses it, as Space does.
  void keyPressEvent(QKeyEvent* event) override;
  // The wheel scrolls the controls when the window had to be cut to fit its screen.
  void wheelEvent(QWheelEvent* event) override;
  // A source file dropped onto the window is opened as if picked in the dialog.
  // The drop is always a copy, never a move.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 signals:
  // An operation has ended, after its last message; the argument is its Outcome.
  void OperationFinished(int outcome);

 private:
  void CreateFileGroup();
  void CreateDeviceGroup();
  void CreateTransmitterGroup();
  QPushButton* CreateOperationButton(QFrame* panel, const char* name, const char* caption, int left,
                                     int width);
  void SetFocusOrder();
  void ShowFileName(const std::string& path);
  bool FillDeviceList(const std::string& directory);
  // The device list's popup as wide as its widest entry with its address.
  void FitDeviceListPopup();

  // Connects an operation button: its click runs the step (and the verify of a Write +
  // Verify) as a sequence on the node picked.
  void ConnectOperation(QPushButton* button, Step step);
  // What the window does as any sequence runs: the question before writing data read
  // from another node, and its record of the step that runs.
  Sequence::Hooks WindowHooks();
  // The node picked in the device list, as a sequence names it.
  SequenceNode SelectedNode() const;
  // A write of data read from another device asks first; false when the user said No.
  bool MayWriteHere();
  // The label's tooltip: the full path (or that the data are unsaved) and the origin.
  void ShowSourceToolTip(const QString& where);
  // Runs one sequence the window's way and returns when it has ended.
  SequenceResult RunToEnd(SequencePlan plan);
  void SeveralNodesButtonClick();
  // After a click's sequence: the status of a Write + Verify, the focus back on the
  // control that started it.
  void FollowUp(const SequenceResult& result);
  void RunBatch(TBatchForm& form, const TBatchForm::Request& request);
  void LogButtonClick();
  // The number of flash pages the starting operation moves, once its image is known.
  int OperationPages() const;
  void ShowProgressText();
  // True when no operation runs, or the user agreed to abandon the running one and it
  // has been cancelled.
  bool MayAbandonRunningWork();

  // "Port <name> error." with the system's reason and its usual remedy below it; once the
  // window runs, how to open a port that has closed again.
  void ShowPortError(const std::string& text);
  // True when the port is open, opened again if a lost adapter had closed it; false (the
  // port's box shown, the operations disabled, the red lamp) when it stays closed.
  bool PortReopened();
  // True when SourceLines hold no unsaved read data, or the user agreed to discard them.
  bool MayDiscardReadData();
  // What a lost or silent device means for the user, and how to go on.
  void ExplainEnd(Outcome outcome);
  // "Mega16 (5)": the device-list entry last picked, with its bus address.
  QString DeviceLabel() const;
  // "Mega16 (5), ATmega16": the node with its model, as the questions name it.
  QString TargetText() const;
  // The source as the questions name it: the file's name, or where read data came from.
  QString SourceText() const;
  // An operation's question with the node and the file named above it.
  QString Named(const std::string& question) const;
  // Several nodes is there while no sequence runs.
  void UpdateSeveralNodesButton();
  // Leaves the status as the operation wrote it ("Complete successfully") and says in its
  // tooltip what completed.
  void ShowCompleted(const QString& what);
  // Offers the save dialog for the data in SourceLines; false when a save was tried and
  // failed (its message shown).
  bool SaveSourceData();
  void SaveFileButtonClick();

  void OpenFileButtonClick();
  // Opens a source file: the steps of the open button after its dialog.
  void OpenSourceFile(const std::string& path);
  // The recent files, offered by a right click on Open File.
  void ShowRecentFiles(const QPoint& place);
  void AboutButtonClick();
  void DeviceComboBoxChange(int index);

  ProgramState& state_;
  Transceiver& transceiver_;
  AppEnvironment environment_;
  LampsList lampsList_;
  std::uint8_t lampIndex_ = 0;
  QString saveFilter_;
  QString saveExtension_;
  TAboutForm* about_ = nullptr;
  int selectedIndex_ = -1;            // the device-list entry last identified
  bool readDataUnsaved_ = false;      // SourceLines hold read data not saved to a file
  std::optional<DataOrigin> origin_;  // SourceLines were read from a device, not opened
  std::string sourcePath_;            // the file SourceLines came from or went to; empty if none
  std::string sourceSha256_;          // of that file's bytes when it was opened
  OperationLog log_;
  TLogForm* logForm_ = nullptr;
  BatchRun* batch_ = nullptr;
  TBatchForm* batchForm_ = nullptr;  // its dialog, which shows the node's progress            //
                                     // the run of several nodes in progress, if any
  QWidget* operationStarter_ = nullptr;  // the control that started the running operation
  bool placedOnScreen_ = false;
  QScrollBar* clientScrollBar_ = nullptr;  // shown only when the window is cut to fit
  int clientScroll_ = 0;                   // how far the controls are scrolled up
  bool startedUp_ = false;
  std::string portName_;  // as config.cfg gave them, for opening the port again
  std::int32_t baudrate_ = 0;
  bool identifying_ = false;               // an identification runs
  bool statusFromIdentification_ = false;  // the status text was written by one
  std::unique_ptr<class RecentFiles> recentFiles_;
  std::unique_ptr<class WriteVerifySetting> writeVerify_;
  QMenu* recentMenu_ = nullptr;
  bool operationRunning_ = false;
  OperationProgress progress_;
  QElapsedTimer operationClock_;

  QLabel* fileNameLabel_ = nullptr;
  QPushButton* openFileButton_ = nullptr;
  QPushButton* aboutButton_ = nullptr;
  QPushButton* saveFileButton_ = nullptr;
  QPushButton* logButton_ = nullptr;
  QComboBox* deviceComboBox_ = nullptr;
  QPushButton* severalNodesButton_ = nullptr;
  QLabel* deviceTypeStaticText_ = nullptr;
  QLabel* connectLamp_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* writeFlashButton_ = nullptr;
  QPushButton* readFlashButton_ = nullptr;
  QPushButton* verifyFlashButton_ = nullptr;
  QCheckBox* writeVerifyFlashCheckBox_ = nullptr;
  QCheckBox* writeVerifyEEPCheckBox_ = nullptr;
  QPushButton* writeEEPButton_ = nullptr;
  QPushButton* readEEPButton_ = nullptr;
  QPushButton* verifyEEPButton_ = nullptr;
  StatusBar* statusBar_ = nullptr;

  std::unique_ptr<DeviceOperations> operations_;
  std::unique_ptr<Sequence> sequence_;
};
