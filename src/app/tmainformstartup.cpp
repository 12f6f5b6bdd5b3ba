// The start-up: configuration files, the port, the device list, the prefix.
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>

#include "app/deviceentrydelegate.h"
#include "app/qtext.h"
#include "app/statusbar.h"
#include "app/tmainform.h"
#include "link/transceiver.h"
#include "operations/configfolder.h"
#include "operations/programstate.h"
#include "operations/startupconfig.h"
#include "tarvelinversion.h"

// Runs in dependency order: the folder gives the port settings, the open port comes before the
// device list, and the prefix is last. The first failure returns false with startedUp_ not yet
// set, which keeps UpdateSeveralNodesButton from enabling its button.
bool TMainForm::StartUp() {
  transceiver_.StopListening();
  std::string directory;
  PortSettings settings;
  // The setup hook runs only when no folder was given and the search finds none. The folder is
  // located after it, so files it puts in a searched folder count.
  if (environment_.FirstSetup && environment_.ConfigDirectory.empty() &&
      !FindConfigFolder(ConfigSearchFolders())) {
    environment_.FirstSetup();
  }
  try {
    directory = LocateConfigFolder(environment_.ConfigDirectory);
    settings = ReadPortSettings(directory);
  } catch (const StartupError& error) {
    ShowError(error.what());
    return false;
  }
  // The log context needs the port name, so it waits for the settings to be read.
  log_.SetContext({"tarvelin " TARVELIN_VERSION, settings.Port, OperationLog::NewRunId()});
  transceiver_.SetLineOptions(settings.Line);
  if (!transceiver_.Open(settings.Port, settings.Baudrate)) return false;
  portName_ = settings.Port;
  baudrate_ = settings.Baudrate;
  SetLamp(GreyLamp);
  statusBar_->SetText(StatusBar::PortPanel, ToQt("Port " + settings.Port));
  statusBar_->SetText(StatusBar::BaudRatePanel,
                      ToQt("Baud Rate " + std::to_string(settings.Baudrate) + " bps"));
  if (!FillDeviceList(directory)) return false;

  std::optional<DataContainer> prefix;
  try {
    prefix = ReadPrefixBytes(directory);
  } catch (const StartupError& error) {
    ShowError(error.what());
    return false;
  }
  // Having no prefix is fine and skips this; one that SetPrefix refuses ends the start-up.
  if (prefix && !transceiver_.SetPrefix(*prefix)) {
    ShowError(PrefixTooLong(prefix->Length()).what());
    return false;
  }

  state_.SourceLines.clear();
  deviceComboBox_->setEnabled(true);
  severalNodesButton_->setEnabled(true);
  openFileButton_->setEnabled(true);
  // No device has been picked yet, so reads, writes and verifies stay unavailable in
  // RestoreControls.
  state_.Connected = false;
  state_.FlashFileLoaded = false;
  state_.EepromFileLoaded = false;
  startedUp_ = true;
  return true;
}

// Combo box row i and ItemAddresses[i] must describe the same device, because SelectedNode and
// DeviceLabel use one index for both.
bool TMainForm::FillDeviceList(const std::string& directory) {
  std::vector<DeviceItem> items;
  try {
    items = ReadDeviceItems(directory);
  } catch (const StartupError& error) {
    ShowError(error.what());
    return false;
  }
  state_.ItemAddresses.assign(items.size(), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    deviceComboBox_->addItem(ToQt(items[i].Name), items[i].Address);
    state_.ItemAddresses[i] = items[i].Address;
  }
  // Qt selects the first item added to an empty combo box; -1 undoes that, leaving the choice to
  // the user.
  deviceComboBox_->setCurrentIndex(-1);
  FitDeviceListPopup();
  return true;
}

void TMainForm::FitDeviceListPopup() {
  const QFontMetrics metrics(deviceComboBox_->font());
  int widest = 0;
  for (int i = 0; i < deviceComboBox_->count(); ++i) {
    const QString entry = DeviceEntryDelegate::EntryText(deviceComboBox_->itemText(i),
                                                         deviceComboBox_->itemData(i).toInt());
    widest = std::max(widest, metrics.horizontalAdvance(entry));
  }
  // Room for the entry's margins and a scroll bar when the list is long.
  constexpr int Margins = 16;
  QAbstractItemView* popup = deviceComboBox_->view();
  // With a widest entry of 200 pixels and a 14-pixel scroll bar, the minimum is 200 + 16 + 14 =
  // 230.
  popup->setMinimumWidth(widest + Margins + popup->verticalScrollBar()->sizeHint().width());
}
