/*
 * Builds the form of a first start, turns its widgets into a FirstSetupChoice and hands that to
 * WriteFirstSetup. The constructor fills the widgets and selects the starting line; Choice() reads
 * them afresh at each call, so no second copy of the entries has to be kept in step. accept()
 * writes first and closes the dialog only when no problem comes back, and OfferFirstSetup() runs
 * the whole for the user's folder.
 */
#include "app/firstsetupdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "app/qtext.h"
#include "operations/configfolder.h"

namespace {

constexpr std::int32_t DefaultBaudrate = 19200;
// Suggestions only: the box is editable, so Choice() can also return a rate that is not listed
// here.
constexpr std::int32_t Baudrates[] = {9600, 19200, 38400, 57600, 115200, 230400, 250000, 500000};

}  // namespace

// The widgets start without a parent; the layouts set on the dialog make it their owner, so none
// is deleted by hand. Sharing that parent is also what makes the two radio buttons exclude each
// other.
FirstSetupDialog::FirstSetupDialog(const std::vector<SerialPortInfo>& ports, std::string folder,
                                   QWidget* parent)
    : QDialog(parent),
      folder_(std::move(folder)),
      serialChoice_(new QRadioButton(tr("&Serial port:"))),
      simulatedChoice_(
          new QRadioButton(tr("Si&mulated bus: three example devices, no hardware needed"))),
      portBox_(new QComboBox),
      baudBox_(new QComboBox),
      itemsEdit_(new QPlainTextEdit),
      problemLabel_(new QLabel) {
  setWindowTitle(tr("Tarvelin: first start"));
  auto* intro = new QLabel(
      tr("No configuration was found. Choose the line the devices are on and list them; the "
         "settings are saved in %1 (config.cfg, items.cfg), where you can change them later.")
          .arg(ToQt(folder_)));
  intro->setWordWrap(true);

  portBox_->setEditable(true);
  portBox_->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
  for (const SerialPortInfo& port : ports) {
    // The item shows the description but carries the bare port name as its data, which is what
    // Choice() returns for a picked port.
    portBox_->addItem(ToQt(DescribeSerialPort(port)), ToQt(port.Name));
    portBox_->setItemData(portBox_->count() - 1, ToQt(DescribeSerialPort(port)), Qt::ToolTipRole);
  }
  if (ports.empty()) portBox_->setToolTip(tr("No serial port was found; type its name."));

  baudBox_->setEditable(true);
  for (const std::int32_t rate : Baudrates) baudBox_->addItem(QString::number(rate));
  baudBox_->setCurrentText(QString::number(DefaultBaudrate));

  itemsEdit_->setPlainText(ToQt(ExampleItems()));
  itemsEdit_->setToolTip(tr("One device per line: name=bus address, e.g. Pump=17"));
  problemLabel_->setWordWrap(true);
  problemLabel_->setStyleSheet(QStringLiteral("color: #b00000"));
  problemLabel_->setObjectName(QStringLiteral("problemLabel"));

  auto* form = new QFormLayout;
  form->addRow(serialChoice_, portBox_);
  form->addRow(simulatedChoice_);
  form->addRow(tr("&Baud rate:"), baudBox_);
  form->addRow(tr("&Devices (name=address):"), itemsEdit_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("Save and &start"));
  connect(buttons, &QDialogButtonBox::accepted, this, &FirstSetupDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &FirstSetupDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(form);
  layout->addWidget(problemLabel_);
  layout->addWidget(buttons);

  // With no port on this machine, the simulated bus is what can be tried at once.
  (ports.empty() ? simulatedChoice_ : serialChoice_)->setChecked(true);
  // toggled reports only later changes, and the starting choice is already set here, so the first
  // state is copied by hand.
  portBox_->setEnabled(serialChoice_->isChecked());
  connect(serialChoice_, &QRadioButton::toggled, portBox_, &QWidget::setEnabled);
}

FirstSetupChoice FirstSetupDialog::Choice() const {
  FirstSetupChoice choice;
  choice.Simulated = simulatedChoice_->isChecked();
  // A port picked from the list is its name; one typed is the text.
  const int index = portBox_->currentIndex();
  // Typing in an editable box can leave the index on the earlier item, so the index alone does not
  // prove a pick: with item 0 current and the text changed to /dev/ttyS5, the texts differ and the
  // typed one counts.
  const bool picked = index >= 0 && portBox_->currentText() == portBox_->itemText(index);
  choice.Port = FromQt(picked ? portBox_->itemData(index).toString() : portBox_->currentText());
  bool number = false;
  const int rate = baudBox_->currentText().toInt(&number);
  // Text that is no whole number gives 0 instead of quietly falling back to 19200.
  choice.Baudrate = number ? rate : 0;
  choice.Items = FromQt(itemsEdit_->toPlainText());
  return choice;
}

// Only QDialog::accept() closes the dialog, so returning before it keeps all entries as typed for
// another try.
void FirstSetupDialog::accept() {
  const std::string problem = WriteFirstSetup(folder_, Choice());
  if (!problem.empty()) {
    problemLabel_->setText(ToQt(problem));
    return;
  }
  QDialog::accept();
}

void OfferFirstSetup() {
  const std::string folder = UserConfigFolder();
  if (folder.empty()) return;
  FirstSetupDialog dialog(ListSerialPorts(), folder);
  dialog.exec();
}
