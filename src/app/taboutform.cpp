/*
 * Builds a small modal box from widgets placed by pixel coordinates, with no layout, and gives it
 * a fixed size to match. The constructor makes the labels through one helper and connects two
 * clicks: the web address goes to the URL opener handed in, and OK accepts the dialog.
 */
#include "app/taboutform.h"

#include <QLabel>
#include <QPushButton>

#include "app/clickablelabel.h"
#include "app/fonts.h"
#include "tarvelinversion.h"

namespace {

// The caller picks the label class, which must take a text and a parent; the parent then owns the
// label.
template <class Label>
Label* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place,
                 const QFont& font) {
  auto* label = new Label(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(font);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(UrlOpener openUrl, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      openUrl_(std::move(openUrl)) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("About Tarvelin"));
  QFont font = ArialFont(11, false);
  setFont(font);
  setFixedSize(ClientWidth, ClientHeight);
  move(558, 168);
  setModal(true);

  const QFont text = ArialFont(13, false);
  // The version macro is joined to the literal at compile time, so it must itself be a string
  // literal.
  MakeLabel<QLabel>(this, "Label1", QStringLiteral("Tarvelin v" TARVELIN_VERSION), {32, 8, 229, 24},
                    ArialFont(21, true));
  MakeLabel<QLabel>(this, "Label2", QStringLiteral("Use with program qrvn2.asm or qrvn2m.asm"),
                    {8, 44, 277, 21}, text);
  MakeLabel<QLabel>(this, "Label3", QStringLiteral("for microcontrollers ATmega."),
                    {8, 68, 277, 21}, text);
  MakeLabel<QLabel>(this, "Label4", QStringLiteral("Autor: ") + QLatin1String(Author),
                    {8, 136, 277, 17}, text);
  MakeLabel<QLabel>(this, "Label6", QLatin1String(EMail), {8, 156, 277, 16}, text);
  label5_ =
      MakeLabel<ClickableLabel>(this, "Label5", QLatin1String(WebAddress), {8, 180, 277, 17}, text);
  label5_->setCursor(Qt::PointingHandCursor);
  connect(label5_, &ClickableLabel::clicked, this, &TAboutForm::Label5Click);

  auto* button = new QPushButton(QStringLiteral("OK"), this);
  button->setObjectName(QStringLiteral("Button1"));
  button->setGeometry(108, 208, 75, 25);
  button->setFont(ArialFont(13, true));
  button->setDefault(true);
  button->setFocus();
  connect(button, &QPushButton::clicked, this, &TAboutForm::Button1Click);
}

void TAboutForm::Label5Click() {
  // The label's shown text is the URL that is opened, so the two cannot differ; an empty opener
  // makes the click do nothing.
  if (openUrl_) openUrl_(QUrl(label5_->text()));
}

void TAboutForm::Button1Click() { accept(); }
