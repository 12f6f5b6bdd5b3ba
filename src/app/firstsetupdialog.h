#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/firstsetup.h"
#include "serial/serialports.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;

// The dialog of a first start without any configuration: a serial port of those found
// (with the USB adapter's facts) or one typed, or the simulated bus of the examples; the
// baud rate; the device list. OK writes the files into the folder (WriteFirstSetup) and
// closes; a problem is shown in the dialog, which stays open to mend it.
class FirstSetupDialog : public QDialog {
  Q_OBJECT

 public:
  FirstSetupDialog(const std::vector<SerialPortInfo>& ports, std::string folder,
                   QWidget* parent = nullptr);

  FirstSetupChoice Choice() const;
  void accept() override;

  QRadioButton* SerialChoice() const { return serialChoice_; }
  QRadioButton* SimulatedChoice() const { return simulatedChoice_; }
  QComboBox* PortBox() const { return portBox_; }
  QComboBox* BaudBox() const { return baudBox_; }
  QPlainTextEdit* ItemsEdit() const { return itemsEdit_; }
  QLabel* ProblemLabel() const { return problemLabel_; }

 private:
  std::string folder_;
  QRadioButton* serialChoice_;
  QRadioButton* simulatedChoice_;
  QComboBox* portBox_;
  QComboBox* baudBox_;
  QPlainTextEdit* itemsEdit_;
  QLabel* problemLabel_;
};

// The dialog for the user's own folder (~/.config/tarvelin) with the ports of this
// machine, for a start where no folder holds a config.cfg; the start-up then reads what
// it wrote. Cancel writes nothing, and the start-up says which folders it searched.
void OfferFirstSetup();
