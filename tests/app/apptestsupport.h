#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/appenvironment.h"
#include "app/filedialogs.h"
#include "app/messageboxes.h"
#include "eventloop.h"
#include "image/textlines.h"
#include "intelhexwriter.h"
#include "testfiles.h"
#include "testpattern.h"

class QLabel;
class QWidget;

// Message boxes that record what they would show and answer questions from a script.
class ScriptedMessageBoxes : public MessageBoxes {
 public:
  struct Box {
    bool Question = false;
    QString Caption;
    QString Text;
    bool ParentVisible = false;  // was the window on screen when the box came up
    bool DefaultNo = false;      // a question whose default button is No
  };
  std::vector<Box> Boxes;
  std::deque<bool> Answers;  // Yes once they run out
  // Runs inside ShowError, while the box would be open.
  std::function<void(const QString& text)> WhileErrorShown;

  void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
  bool AskYesNoDefaultNo(QWidget* parent, const QString& caption, const QString& text) override;
  std::vector<std::string> Texts() const;
};

// File dialogs that pick from a script: each entry is a path, or nothing for Cancel.
class ScriptedFileDialogs : public FileDialogs {
 public:
  std::deque<std::optional<std::string>> OpenAnswers;
  std::deque<std::optional<std::string>> SaveAnswers;
  std::vector<QString> OpenFilters;
  std::vector<QString> StartFolders;  // as set before each open dialog
  void SetStartFolder(const QString& folder) override { StartFolders.push_back(folder); }
  struct SaveRequest {
    QString Filter;
    QString DefaultExtension;
  };
  std::vector<SaveRequest> SaveRequests;

  std::optional<std::string> GetOpenFileName(QWidget* parent, const QString& filter) override;
  std::optional<std::string> GetSaveFileName(QWidget* parent, const QString& filter,
                                             const QString& defaultExtension) override;
};

// True when the label draws its text as written, with no markup read out of it.
bool ShowsAsWritten(const QLabel& label);
