/*
 * Collects the operator's choices into a request and shows how the run it starts gets on. The
 * Start button packs the checked nodes, file paths, model and verify flag and hands them to the
 * starter callback; the dialog itself writes to no device. The run is then reported back through
 * the public methods, which fill the table, the progress bar and the summary. The pointer set by
 * SetRunning is the shared state: while it is not null, Start and Close are disabled and the
 * dialog refuses to close.
 */
#include "app/tbatchform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/filedialogs.h"
#include "app/qtext.h"
#include "image/sourceformat.h"

namespace {

// The values index the table's columns, so their order has to match the header labels in the
// constructor and the cells array in AddRow. A new column also changes the column count given to
// the table.
enum Column { DeviceColumn, AddressColumn, ModelColumn, ResultColumn, TimeColumn, MessageColumn };

// Returns the widget with its own type, so that it can be created, named and stored in one
// expression.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TBatchForm::TBatchForm(const std::vector<BatchRun::Node>& nodes, const std::string& flashFile,
                       const std::string& eepromFile, const std::vector<std::string>& models,
                       FileDialogs* dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("BatchForm"));
  setWindowTitle(QStringLiteral("Several nodes"));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);

  nodeList_ = Named(new QListWidget(this), "NodeList");
  for (const BatchRun::Node& node : nodes) {
    // Giving the list as parent appends the item to it, so the rows keep the order of the nodes
    // passed in.
    auto* item =
        new QListWidgetItem(QStringLiteral("%1 (%2)").arg(node.Name).arg(node.Address), nodeList_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    // The node's parts travel with the item in three roles: index, name, address. StartButtonClick
    // rebuilds the node from them and need not take apart a label such as "Pump (17)".
    item->setData(Qt::UserRole, node.Index);
    item->setData(Qt::UserRole + 1, node.Name);
    item->setData(Qt::UserRole + 2, node.Address);
  }
  layout->addWidget(new QLabel(QStringLiteral("Nodes, in this order:"), this));
  layout->addWidget(nodeList_);

  auto* files = new QGridLayout;
  flashEdit_ = Named(new QLineEdit(ToQt(flashFile), this), "FlashFileEdit");
  eepromEdit_ = Named(new QLineEdit(ToQt(eepromFile), this), "EepromFileEdit");
  auto* flashBrowse = new QPushButton(QStringLiteral("Browse..."), this);
  auto* eepromBrowse = new QPushButton(QStringLiteral("Browse..."), this);
  files->addWidget(new QLabel(QStringLiteral("Flash file:"), this), 0, 0);
  files->addWidget(flashEdit_, 0, 1);
  files->addWidget(flashBrowse, 0, 2);
  files->addWidget(new QLabel(QStringLiteral("EEPROM file:"), this), 1, 0);
  files->addWidget(eepromEdit_, 1, 1);
  files->addWidget(eepromBrowse, 1, 2);
  layout->addLayout(files);
  connect(flashBrowse, &QPushButton::clicked, this,
          [this] { Browse(flashEdit_, ToQt(SourceFileFilter())); });
  connect(eepromBrowse, &QPushButton::clicked, this,
          [this] { Browse(eepromEdit_, ToQt(SourceFileFilter())); });

  // A file is built for one model: every node must be the one named here, or the model of
  // the first node identified, so that a mixed bus does not get one image everywhere.
  modelComboBox_ = Named(new QComboBox(this), "ModelComboBox");
  // The choice is carried by the item's data, not its label: empty data here becomes an empty
  // Request::Model, which stands for the first node's model.
  modelComboBox_->addItem(QStringLiteral("The first node's model"), QString());
  for (const std::string& model : models) modelComboBox_->addItem(ToQt(model), ToQt(model));
  auto* modelRow = new QHBoxLayout;
  modelRow->addWidget(new QLabel(QStringLiteral("Every node must be:"), this));
  modelRow->addWidget(modelComboBox_, 1);
  layout->addLayout(modelRow);

  verifyCheckBox_ =
      Named(new QCheckBox(QStringLiteral("Verify after each write"), this), "VerifyCheckBox");
  verifyCheckBox_->setChecked(true);
  layout->addWidget(verifyCheckBox_);

  resultTable_ = Named(new QTableWidget(0, 6, this), "ResultTable");
  resultTable_->setHorizontalHeaderLabels({QStringLiteral("Device"), QStringLiteral("Address"),
                                           QStringLiteral("Model"), QStringLiteral("Outcome"),
                                           QStringLiteral("Time"), QStringLiteral("Message")});
  resultTable_->horizontalHeader()->setStretchLastSection(true);
  resultTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(resultTable_);
  progressLabel_ = Named(new QLabel(this), "NodeProgressLabel");
  progressLabel_->setTextFormat(Qt::PlainText);
  layout->addWidget(progressLabel_);
  progressBar_ = Named(new QProgressBar(this), "NodeProgressBar");
  progressBar_->setTextVisible(false);
  progressBar_->setValue(0);
  layout->addWidget(progressBar_);
  summaryLabel_ = Named(new QLabel(this), "SummaryLabel");
  summaryLabel_->setTextFormat(Qt::PlainText);
  layout->addWidget(summaryLabel_);

  auto* buttons = new QHBoxLayout;
  startButton_ = Named(new QPushButton(QStringLiteral("Start"), this), "StartButton");
  stopButton_ = Named(new QPushButton(QStringLiteral("Stop after this node"), this), "StopButton");
  closeButton_ = Named(new QPushButton(QStringLiteral("Close"), this), "CloseButton");
  stopButton_->setEnabled(false);
  buttons->addStretch();
  buttons->addWidget(startButton_);
  buttons->addWidget(stopButton_);
  buttons->addWidget(closeButton_);
  layout->addLayout(buttons);
  connect(startButton_, &QPushButton::clicked, this, &TBatchForm::StartButtonClick);
  // The button goes grey after one click, since the run ends only after the node in progress;
  // SetRunning enables it again for the next run.
  connect(stopButton_, &QPushButton::clicked, this, [this] {
    if (run_ != nullptr) run_->Stop();
    stopButton_->setEnabled(false);
  });
  connect(closeButton_, &QPushButton::clicked, this, &TBatchForm::reject);
}

void TBatchForm::Browse(QLineEdit* edit, const QString& filter) {
  if (dialogs_ == nullptr) return;
  // A cancelled dialog returns no path, and the field then keeps its text.
  if (const auto path = dialogs_->GetOpenFileName(this, filter)) edit->setText(ToQt(*path));
}

void TBatchForm::StartButtonClick() {
  Request request;
  for (int i = 0; i < nodeList_->count(); ++i) {
    const QListWidgetItem* item = nodeList_->item(i);
    // Unchecked nodes are left out and the others keep their list order, which is the order the
    // dialog promises.
    if (item->checkState() != Qt::Checked) continue;
    request.Nodes.push_back({item->data(Qt::UserRole).toInt(),
                             item->data(Qt::UserRole + 1).toString(),
                             static_cast<std::uint8_t>(item->data(Qt::UserRole + 2).toInt())});
  }
  // Trimming makes a field of blanks count as empty, which means no write to that memory.
  request.FlashFile = PathFromQt(flashEdit_->text().trimmed());
  request.EepromFile = PathFromQt(eepromEdit_->text().trimmed());
  request.Verify = verifyCheckBox_->isChecked();
  request.Model = FromQt(modelComboBox_->currentData().toString());
  // The previous run's rows and summary go before the starter is called, because the new run may
  // already add its own during that call.
  resultTable_->setRowCount(0);
  summaryLabel_->clear();
  // The request is passed on as it stands, even with no node checked or both file fields empty.
  if (starter_) starter_(request);
}

// The run is borrowed, not owned: call this with null when it ends and before it is destroyed, as
// the Stop button calls through the pointer. Null also brings Start and Close back and lets the
// dialog close again.
void TBatchForm::SetRunning(BatchRun* run) {
  run_ = run;
  const bool running = run != nullptr;
  startButton_->setEnabled(!running);
  closeButton_->setEnabled(!running);
  stopButton_->setEnabled(running);
}

void TBatchForm::AddRow(const BatchRun::Row& row) {
  const int index = resultTable_->rowCount();
  resultTable_->insertRow(index);
  // One text per column, in the order of Column; the time is rounded to one decimal, so 12.34
  // seconds reads "12.3 s".
  const QString cells[] = {row.Target.Name,
                           QString::number(row.Target.Address),
                           row.Model,
                           row.Result,
                           QStringLiteral("%1 s").arg(row.Seconds, 0, 'f', 1),
                           row.Message};
  for (int column = DeviceColumn; column <= MessageColumn; ++column)
    resultTable_->setItem(index, column, new QTableWidgetItem(cells[column]));
  resultTable_->scrollToBottom();
}

void TBatchForm::ShowSummary(const QString& summary) { summaryLabel_->setText(summary); }

void TBatchForm::ShowProgress(const QString& text, int position, int maximum) {
  progressLabel_->setText(text);
  if (text.isEmpty()) {
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
  } else {
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, so a maximum of 0 is
    // raised to 1.
    progressBar_->setRange(0, std::max(maximum, 1));
    progressBar_->setValue(position);
  }
  // The run keeps the event loop busy between the replies: show it now.
  progressLabel_->repaint();
  progressBar_->repaint();
}

// QDialog sends Escape and the window's close button through here too. During a run the call is
// dropped and the dialog stays visible, so the run keeps its place to report to.
void TBatchForm::reject() {
  if (run_ == nullptr) QDialog::reject();
}
