#pragma once

#include <QDialog>

#include "app/urlopener.h"

class ClickableLabel;
class QPushButton;

// The About box: program and version, the loader firmware it works with, the device
// family, author, e-mail and web address. Modal; closing it only hides it.
class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int ClientWidth = 293;
  static constexpr int ClientHeight = 244;
  static constexpr const char* Author = "Tarvelin project";
  static constexpr const char* EMail = "tarvelin@tarvelin.example";
  static constexpr const char* WebAddress = "https://tarvelin.example/";

  // openUrl receives the web address when Label5 is clicked.
  explicit TAboutForm(UrlOpener openUrl, QWidget* parent = nullptr);

 private:
  void Label5Click();
  void Button1Click();

  UrlOpener openUrl_;
  ClickableLabel* label5_ = nullptr;
};
