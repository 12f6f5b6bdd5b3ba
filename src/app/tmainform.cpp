/*
 * Builds the main window at fixed pixel places and turns its events into calls on the operations,
 * the sequence and the transceiver. The constructor makes the three groups of controls first, then
 * the tab order and the Escape shortcut that need their buttons, then the operations, the sequence
 * and the callbacks of port and log. Picking a node passes the check for running work and then the
 * one for an open port before the node is identified. A dropped source file is opened under the
 * same condition as a click on Open File, that button being enabled. On a screen too low for the
 * window, a scroll bar shifts the controls, with clientScroll_ holding the current offset.
 */
#include "app/tmainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QWheelEvent>

#include "app/cancelglyph.h"
#include "app/devicecombobox.h"
#include "app/deviceentrydelegate.h"
#include "app/fonts.h"
#include "app/keeponscreen.h"
#include "app/messageboxes.h"
#include "app/progressbar.h"
#include "app/qtext.h"
#include "app/recentfiles.h"
#include "app/statusbar.h"
#include "app/taboutform.h"
#include "app/tlogform.h"
#include "app/windowicon.h"
#include "app/writeverifysetting.h"
#include "image/sourceformat.h"
#include "link/transceiver.h"
#include "operations/deviceoperations.h"
#include "operations/identification.h"
#include "operations/porterrorreason.h"
#include "operations/programstate.h"
#include "operations/sequence.h"
#include "tarvelinversion.h"

namespace {

constexpr int SmallFont = 11;
constexpr int LargeFont = 13;
constexpr int DeviceListEntries = 10;
constexpr int DeviceListEntryHeight = 14;

// Names the control and puts it at its place, fixed: the window has no layouts.
template <class Widget>
Widget* Place(Widget* widget, const char* name, QRect place) {
  // The place is relative to the widget's parent, so a control inside a group box or panel moves
  // along with it; the scrolling set up in FitToScreen relies on that. Returning the widget under
  // its own type lets creation, naming and placing stand in one expression.
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(place);
  return widget;
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const char* caption, QRect place) {
  auto* box = Place(new QGroupBox(QString::fromLatin1(caption), parent), name, place);
  box->setFont(ArialFont(LargeFont, true));
  return box;
}

// A panel with a single border; lowered gives it the sunken bevel.
QFrame* MakePanel(QWidget* parent, const char* name, QRect place, bool lowered) {
  auto* panel = Place(new QFrame(parent), name, place);
  panel->setFrameStyle(QFrame::WinPanel | (lowered ? QFrame::Sunken : QFrame::Raised));
  return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* label = Place(new QLabel(text, parent), name, place);
  label->setFont(ArialFont(LargeFont, true));
  // Paths and model texts may hold '<': shown as written, never read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The caption's '&' marks its Alt letter; the letters differ across the window, so the
// Write, Read and Verify of the EEPROM group take other letters than those of flash.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect place,
                        int fontSize) {
  auto* button = Place(new QPushButton(QString::fromLatin1(caption), parent), name, place);
  button->setFont(ArialFont(fontSize, true));
  // An auto-default QPushButton handles Enter itself. With that off, the key travels up to
  // TMainForm::keyPressEvent, which presses the focused button visibly.
  button->setAutoDefault(false);
  return button;
}

// Beside the group's caption: a write that completes is followed by its verify.
QCheckBox* MakeWriteVerifyBox(QGroupBox* group, const char* name) {
  // At y = 1 the box lies on the group's caption line, and 196 + 110 = 306 keeps it inside the
  // group's width of 313.
  auto* box =
      Place(new QCheckBox(QStringLiteral("Write + Verify"), group), name, {196, 1, 110, 17});
  box->setFont(ArialFont(SmallFont, true));
  return box;
}

}  // namespace

// Members are initialised in the order the header declares them, and environment_ stands before
// log_, recentFiles_ and writeVerify_. These three read the member, as the parameter has been
// moved from by then; declaring one of them ahead of environment_ would make it read an unbuilt
// object.
TMainForm::TMainForm(ProgramState& state, Transceiver& transceiver, AppEnvironment environment,
                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      state_(state),
      transceiver_(transceiver),
      environment_(std::move(environment)),
      log_(environment_.LogPath),
      recentFiles_(std::make_unique<RecentFiles>(ToQt(environment_.SettingsFile))),
      writeVerify_(std::make_unique<WriteVerifySetting>(ToQt(environment_.SettingsFile))) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tarvelin v" TARVELIN_VERSION));
  setWindowIcon(TarvelinIcon());
  setFont(ArialFont(SmallFont, true));
  setFixedSize(ClientWidth, ClientHeight);
  // A starting place only: the first show passes it through FitToScreen, which corrects it for the
  // actual screen.
  move(756, 144);
  setAcceptDrops(true);

  // These calls fill the control pointers that SetFocusOrder and the Escape shortcut use below, so
  // they have to come first.
  CreateFileGroup();
  CreateDeviceGroup();
  CreateTransmitterGroup();
  // The status bar closes the window exactly: 434 + 25 = 459, which is ClientHeight. The
  // transceiver group above it ends at 220 + 213 = 433.
  statusBar_ = Place(new StatusBar(this), "StatusBar", {0, 434, ClientWidth, 25});
  SetFocusOrder();

  // Escape goes through the button's click, so it takes the same way as the mouse and does nothing
  // while Cancel is disabled.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, cancelButton_, &QPushButton::click);

  // The callback captures this window, while the transceiver outlives it; the destructor therefore
  // has to take the callback back.
  transceiver_.SetPortErrorReporter([this](const std::string& text) { ShowPortError(text); });
  // The operations get this window as their Shell, and the sequence gets a reference to the
  // operations, so they are made in this order and the destructor ends them in reverse.
  operations_ = std::make_unique<DeviceOperations>(state_, transceiver_, *this);
  sequence_ = std::make_unique<Sequence>(state_, transceiver_, *operations_, log_,
                                         environment_.ModelDirectory);
  // The work is done either way: a log that cannot be written is said once, and the
  // bench goes on; an open log panel follows the log.
  log_.SetFailureReporter([this](const std::string& error) { ShowError(error); });
  log_.SetRecordedListener([this] {
    if (logForm_ != nullptr) logForm_->Refresh();
  });
}

// The sequence refers to the operations and the operations refer to this window, so each goes
// before what it uses. The port reporter is cleared last and thus stays in place while those two
// are destroyed; left set, it would call into a window that is gone.
TMainForm::~TMainForm() {
  sequence_.reset();
  operations_.reset();
  transceiver_.SetPortErrorReporter(nullptr);
}

void TMainForm::CreateFileGroup() {
  QGroupBox* fileGroupBox = MakeGroupBox(this, "FileGroupBox", "Source File", {8, 8, 329, 89});
  QFrame* fileNamePanel = MakePanel(fileGroupBox, "FileNamePanel", {8, 16, 313, 25}, false);
  fileNameLabel_ = MakeLabel(fileNamePanel, "FileNameLabel", QString(), {0, 4, 309, 16});
  openFileButton_ =
      MakeButton(fileGroupBox, "OpenFileButton", "&Open File", {236, 52, 75, 25}, SmallFont);
  openFileButton_->setEnabled(false);
  aboutButton_ = MakeButton(fileGroupBox, "AboutButton", "?", {16, 52, 25, 25}, LargeFont);
  // Read data whose save failed or was declined can be saved again without a new read.
  saveFileButton_ =
      MakeButton(fileGroupBox, "SaveFileButton", "&Save As...", {156, 52, 75, 25}, SmallFont);
  saveFileButton_->setEnabled(false);
  connect(saveFileButton_, &QPushButton::clicked, this, &TMainForm::SaveFileButtonClick);
  logButton_ = MakeButton(fileGroupBox, "LogButton", "&Log", {48, 52, 50, 25}, SmallFont);
  connect(logButton_, &QPushButton::clicked, this, &TMainForm::LogButtonClick);
  connect(openFileButton_, &QPushButton::clicked, this, &TMainForm::OpenFileButtonClick);
  // With this policy a right click emits customContextMenuRequested, which opens the recent files,
  // while the left click keeps its own signal.
  openFileButton_->setContextMenuPolicy(Qt::CustomContextMenu);
  openFileButton_->setToolTip(QStringLiteral("Right click: recent files"));
  recentMenu_ = new QMenu(this);
  recentMenu_->setObjectName(QStringLiteral("RecentFilesMenu"));
  connect(openFileButton_, &QPushButton::customContextMenuRequested, this,
          &TMainForm::ShowRecentFiles);
  connect(aboutButton_, &QPushButton::clicked, this, &TMainForm::AboutButtonClick);
}

void TMainForm::CreateDeviceGroup() {
  QGroupBox* group = MakeGroupBox(this, "DeviceGroupBox", "Device", {8, 100, 329, 117});
  QFrame* devicePanel = MakePanel(group, "DevicePanel", {8, 16, 153, 93}, false);
  deviceComboBox_ = Place(new DeviceComboBox(devicePanel), "DeviceComboBox", {16, 36, 117, 20});
  deviceComboBox_->setFont(ArialFont(SmallFont, true));
  deviceComboBox_->setEditable(false);
  deviceComboBox_->setMaxVisibleItems(DeviceListEntries);
  deviceComboBox_->setItemDelegate(new DeviceEntryDelegate(DeviceListEntryHeight, deviceComboBox_));
  deviceComboBox_->setEnabled(false);
  // activated, not currentIndexChanged: picking the same device again identifies it
  // again, which is the way back after a device was lost.
  connect(deviceComboBox_, &QComboBox::activated, this, &TMainForm::DeviceComboBoxChange);
  severalNodesButton_ = MakeButton(devicePanel, "SeveralNodesButton", "Several &nodes...",
                                   {16, 64, 117, 22}, SmallFont);
  severalNodesButton_->setEnabled(false);
  connect(severalNodesButton_, &QPushButton::clicked, this, &TMainForm::SeveralNodesButtonClick);

  QFrame* typePanel = MakePanel(group, "DeviceTypePanel", {164, 16, 157, 93}, false);
  deviceTypeStaticText_ = MakeLabel(typePanel, "DeviceTypeStaticText", QString(), {8, 8, 137, 21});
  deviceTypeStaticText_->setAlignment(Qt::AlignCenter);
  deviceTypeStaticText_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QFrame* connectPanel = MakePanel(typePanel, "ConnectPanel", {8, 36, 137, 45}, true);
  connectLamp_ = Place(new QLabel(connectPanel), "ConnectLamp",
                       {12, 8, LampsList::ImageSize, LampsList::ImageSize});
  connectLamp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  MakeLabel(connectPanel, "ConnectLabel", QStringLiteral("Connect"), {56, 12, 61, 25});
}

void TMainForm::CreateTransmitterGroup() {
  QGroupBox* group = MakeGroupBox(this, "TransmitterGroupBox", "Transceiver", {8, 220, 329, 213});
  progressBar_ = Place(new ProgressBar(group), "ProgressBar", {8, 20, 229, 25});
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  cancelButton_ = MakeButton(group, "CancelButton", "&Cancel", {244, 20, 75, 25}, SmallFont);
  cancelButton_->setIcon(CancelGlyph());
  // The lambda looks up operations_ at the time of the click. When this connection is made the
  // operations do not exist yet; the constructor creates them after all the controls.
  connect(cancelButton_, &QPushButton::clicked, this, [this] { operations_->CancelButtonClick(); });

  QGroupBox* flash = MakeGroupBox(group, "FlashGroupBox", "Flash", {8, 48, 313, 77});
  QFrame* flashPanel = MakePanel(flash, "FlashPanel", {12, 20, 289, 45}, true);
  writeFlashButton_ = CreateOperationButton(flashPanel, "WriteFlashButton", "&Write", 12, 76);
  readFlashButton_ = CreateOperationButton(flashPanel, "ReadFlashButton", "&Read", 104, 76);
  verifyFlashButton_ = CreateOperationButton(flashPanel, "VerifyFlashButton", "&Verify", 196, 75);
  writeVerifyFlashCheckBox_ = MakeWriteVerifyBox(flash, "WriteVerifyFlashCheckBox");

  QGroupBox* eep = MakeGroupBox(group, "EEPGroupBox", "EEPROM", {8, 128, 313, 77});
  QFrame* eepPanel = MakePanel(eep, "EepPanel", {12, 20, 289, 45}, true);
  writeEEPButton_ = CreateOperationButton(eepPanel, "WriteEEPButton", "Wri&te", 12, 76);
  readEEPButton_ = CreateOperationButton(eepPanel, "ReadEEPButton", "R&ead", 104, 76);
  verifyEEPButton_ = CreateOperationButton(eepPanel, "VerifyEEPButton", "Ver&ify", 196, 76);
  writeVerifyEEPCheckBox_ = MakeWriteVerifyBox(eep, "WriteVerifyEEPCheckBox");
  // The stored settings are put into the boxes before toggled is connected, so restoring them does
  // not call SetFlash or SetEeprom and write the same values back.
  writeVerifyFlashCheckBox_->setChecked(writeVerify_->Flash());
  writeVerifyEEPCheckBox_->setChecked(writeVerify_->Eeprom());
  connect(writeVerifyFlashCheckBox_, &QCheckBox::toggled, this,
          [this](bool verify) { writeVerify_->SetFlash(verify); });
  connect(writeVerifyEEPCheckBox_, &QCheckBox::toggled, this,
          [this](bool verify) { writeVerify_->SetEeprom(verify); });

  ConnectOperation(writeFlashButton_, Step::WriteFlash);
  ConnectOperation(readFlashButton_, Step::ReadFlash);
  ConnectOperation(verifyFlashButton_, Step::VerifyFlash);
  ConnectOperation(writeEEPButton_, Step::WriteEeprom);
  ConnectOperation(readEEPButton_, Step::ReadEeprom);
  ConnectOperation(verifyEEPButton_, Step::VerifyEeprom);
}

QPushButton* TMainForm::CreateOperationButton(QFrame* panel, const char* name, const char* caption,
                                              int left, int width) {
  // Each operation button starts disabled, because no node has been identified when the window is
  // built.
  QPushButton* button = MakeButton(panel, name, caption, {left, 8, width, 25}, LargeFont);
  button->setEnabled(false);
  return button;
}

// setTabOrder links two controls at a time, so the loop chains neighbours: the 15 entries give 14
// calls, from (openFileButton_, aboutButton_) up to (verifyEEPButton_, writeVerifyEEPCheckBox_).
// Each pair has to start where the last one ended. A new control belongs in this array at its
// place in the chain, and must have been created before this runs.
void TMainForm::SetFocusOrder() {
  QWidget* const order[] = {openFileButton_,
                            aboutButton_,
                            logButton_,
                            saveFileButton_,
                            deviceComboBox_,
                            severalNodesButton_,
                            cancelButton_,
                            writeFlashButton_,
                            readFlashButton_,
                            verifyFlashButton_,
                            writeVerifyFlashCheckBox_,
                            writeEEPButton_,
                            readEEPButton_,
                            verifyEEPButton_,
                            writeVerifyEEPCheckBox_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// Only the pointer is kept, so the form has to stay alive while the "?" button can still be
// clicked, or be replaced by null here.
void TMainForm::SetAboutForm(TAboutForm* about) { about_ = about; }

void TMainForm::AboutButtonClick() {
  if (about_ != nullptr) about_->exec();
}

// Identifies the node picked in the list. The index is checked against ItemAddresses, which has to
// run parallel to the list's entries: with 3 addresses, 0 to 2 pass and 3 or -1 returns at once.
// The user may then refuse to abandon running work, and nothing changes. selectedIndex_ is set
// before the port is tried, so it names the new pick even when the port stays closed, and picking
// the same entry again repeats the attempt.
void TMainForm::DeviceComboBoxChange(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= state_.ItemAddresses.size()) return;
  if (!MayAbandonRunningWork()) {
    // The running work goes on, so the list goes on naming its device.
    deviceComboBox_->setCurrentIndex(selectedIndex_);
    // setCurrentIndex does not emit activated, so putting the old entry back does not lead into
    // this method again.
    return;
  }
  selectedIndex_ = index;
  // What the last identification found about another address holds no more.
  if (statusFromIdentification_) SetStatusText("");
  if (!PortReopened()) return;
  // The flag covers just the span of the call below, so code that runs inside it can tell that an
  // identification is under way.
  identifying_ = true;
  IdentifyDevice(state_, transceiver_, *this, state_.ItemAddresses[static_cast<std::size_t>(index)],
                 environment_.ModelDirectory);
  identifying_ = false;
}

// An open port is left untouched; otherwise one attempt is made with the name and baud rate kept
// from the start-up. A failed attempt reaches the user through ShowPortError, which the
// transceiver calls as its reporter, so no second message is shown here.
bool TMainForm::PortReopened() {
  if (transceiver_.IsOpen()) return true;
  // A lost adapter closed the port; picking a node is the retry. The port's box says
  // why when it stays closed.
  if (transceiver_.Open(portName_, baudrate_)) return true;
  // Connected is cleared before the controls and the lamp are updated, so whatever reads it
  // meanwhile already sees the lost connection.
  state_.Connected = false;
  RestoreControls();
  SetLamp(RedLamp);
  return false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The questions come in this order, and a No to the first leaves the second unasked. A Yes to
  // the first has already cancelled the running operation, even if the window then stays open
  // because the read data are to be kept.
  if (MayAbandonRunningWork() && MayDiscardReadData()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TMainForm::ShowPortError(const std::string& text) {
  const PortFailure failure = transceiver_.LastPortFailure();
  std::string message = text;
  // Each reason goes on a line of its own below the transceiver's text; an empty list leaves that
  // text as it is.
  for (const std::string& line : PortErrorReason(failure.Name, failure.Errno, failure.Reason))
    message += "\n" + line;
  // The advice fits only when there is a running window with a device list to pick from and the
  // port really is closed; an error on a port that is still open needs no reopening.
  if (startedUp_ && !transceiver_.IsOpen())
    message +=
        "\nPlug the adapter in again, then pick the node in the device list to open the "
        "port again.";
  environment_.Boxes->ShowError(this, QStringLiteral("Error"), ToQt(message));
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Placing happens once, so a window hidden and shown again stays where the user has moved it.
  // Without a screen the flag remains false and the next show tries again.
  if (placedOnScreen_ || screen() == nullptr) return;
  placedOnScreen_ = true;
  FitToScreen(screen()->availableGeometry());
}

// Compares the room left inside the window's frame with ClientHeight. With an available height of
// 480 and a frame of 31 above and 8 below, room is 480 - 39 = 441, less than 459: with a scroll
// bar 17 wide the window becomes 345 + 17 = 362 by 441, and the bar runs from 0 to 18, the part
// cut off. With a height of 1040, room is 1001 and the full size is kept.
void TMainForm::FitToScreen(const QRect& available) {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  // Before the window manager has framed the window its frame is not known: allow for a
  // title bar.
  const int frameHeight = frame.isNull() ? title : frame.top() + frame.bottom();
  const int room = available.height() - frameHeight;
  // The bar is made on the first call and reused afterwards, so the handler is connected once and
  // a scroll step is not applied twice.
  if (clientScrollBar_ == nullptr) {
    clientScrollBar_ = new QScrollBar(Qt::Vertical, this);
    clientScrollBar_->setObjectName(QStringLiteral("ClientScrollBar"));
    clientScrollBar_->hide();
    connect(clientScrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
      // The controls move; the scroll bar itself stays where it is.
      const int by = clientScroll_ - value;
      clientScroll_ = value;
      for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && widget != clientScrollBar_ && widget->isWindow() == false)
          widget->move(widget->x(), widget->y() + by);
      }
    });
  }
  // Going back to 0 runs the handler above and returns the controls to their design places before
  // the size changes. Otherwise a window that fits again would hide the bar with its controls
  // still shifted up.
  clientScrollBar_->setValue(0);
  if (room >= ClientHeight) {
    clientScrollBar_->hide();
    setFixedSize(ClientWidth, ClientHeight);
  } else {
    const int width = clientScrollBar_->sizeHint().width();
    // The lower bound of four bar widths keeps the height positive even when the frame takes up
    // all the available height.
    const int height = std::max(room, width * 4);
    setFixedSize(ClientWidth + width, height);
    clientScrollBar_->setGeometry(ClientWidth, 0, width, height);
    clientScrollBar_->setRange(0, ClientHeight - height);
    clientScrollBar_->setPageStep(height);
    clientScrollBar_->setSingleStep(20);
    clientScrollBar_->show();
  }
  // The geometry is read again because setFixedSize may have changed it; inner still holds the
  // size from before.
  move(WindowPosition(geometry(), frame, available, title));
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // Plain widgets lack QDialog's handling of Enter, so the focused button is looked up here. The
  // cast gives null when a check box or the device list has the focus, and the key then goes to
  // the base class, as it does for a disabled button.
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && button != nullptr &&
      button->isEnabled() && button->isVisible()) {
    button->animateClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TMainForm::wheelEvent(QWheelEvent* event) {
  if (clientScrollBar_ != nullptr && clientScrollBar_->isVisible()) {
    // Handing the event to the bar makes wheel and drag share one path: the bar changes its value,
    // and its handler moves the controls.
    QApplication::sendEvent(clientScrollBar_, event);
    return;
  }
  QWidget::wheelEvent(event);
}

namespace {

// The one local source file a drag carries, named as one of the formats names its files;
// empty otherwise.
std::string DroppedSource(const QMimeData* data) {
  // The count is checked before front() is used, so a drag without URLs is refused like one with
  // two files. Text or a web link gives an empty path too.
  if (data == nullptr || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return {};
  const std::string path = PathFromQt(data->urls().front().toLocalFile());
  return FormatOfFileName(path) ? path : std::string();
}

// Takes the drag as a copy: after a move the drag source deletes the user's file. A
// source that offers no copy is refused.
bool TakeAsCopy(QDropEvent* event) {
  if (!event->possibleActions().testFlag(Qt::CopyAction)) return false;
  event->setDropAction(Qt::CopyAction);
  // accept keeps the copy action set above; acceptProposedAction would bring back the proposed
  // action, which may be a move.
  event->accept();
  return true;
}

}  // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (openFileButton_->isEnabled() && !DroppedSource(event->mimeData()).empty()) TakeAsCopy(event);
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
  // Tested again on every move, since the open button may be disabled while the drag is over the
  // window; ignore then shows the user that a drop is not taken here.
  if (openFileButton_->isEnabled() && !DroppedSource(event->mimeData()).empty() &&
      TakeAsCopy(event))
    return;
  event->ignore();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const std::string path = DroppedSource(event->mimeData());
  // TakeAsCopy stands last because it accepts the event: a drop that fails one of the other tests
  // must not be reported to its source as taken.
  if (!openFileButton_->isEnabled() || path.empty() || !TakeAsCopy(event)) return;
  OpenSourceFile(path);
}
