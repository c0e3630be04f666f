// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_dialogs.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include "platform/qt/file_filter.h"

namespace qtview {

namespace {

// Turns the program's dialog requests into Qt message boxes and file dialogs, and Qt's answers
// back into the program's own types. messageBox maps icon and buttons, shows the box and waits in
// a local event loop until it finishes, then maps the clicked button back. The file dialogs pass
// their filter through qtFileFilter and their result through chosen.
QMessageBox::Icon qtIcon(platform::MsgIcon icon) {
  switch (icon) {
    case platform::MsgIcon::Error:
      return QMessageBox::Critical;
    case platform::MsgIcon::Information:
      return QMessageBox::Information;
    case platform::MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(platform::MsgButtons buttons) {
  switch (buttons) {
    case platform::MsgButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case platform::MsgButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case platform::MsgButtons::Ok:
      break;
  }
  return QMessageBox::Ok;
}

// The answer of a box closed without a button: what its Escape button means.
platform::MsgResult unanswered(platform::MsgButtons buttons) {
  switch (buttons) {
    case platform::MsgButtons::YesNo:
      return platform::MsgResult::No;
    case platform::MsgButtons::YesNoCancel:
      return platform::MsgResult::Cancel;
    case platform::MsgButtons::Ok:
      break;
  }
  return platform::MsgResult::Ok;
}

// Qt's file dialogs return an empty name when the user cancels, which becomes nullopt here.
std::optional<std::string> chosen(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

}  // namespace

platform::MsgResult QtDialogService::messageBox(const std::string& text, const std::string& caption,
                                                platform::MsgButtons buttons, platform::MsgIcon icon) {
  // Other code runs during the nested loop and may delete the box; the QPointer then turns null
  // instead of dangling.
  QPointer<QMessageBox> box =
      new QMessageBox(qtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text), qtButtons(buttons));
  // The box has to survive its own closing, because the clicked button is read afterwards. It is
  // deleted by hand below.
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  box->setWindowModality(Qt::NonModal);
  // Escape then answers No, the same answer that unanswered gives for these buttons.
  if (buttons == platform::MsgButtons::YesNo) box->setEscapeButton(QMessageBox::No);
  QEventLoop waiting;
  // Connected before the box is shown, so its end cannot be missed and leave the loop waiting.
  QObject::connect(box, &QDialog::finished, &waiting, &QEventLoop::quit);
  box->show();
  box->raise();
  box->activateWindow();
  // QDialog::exec() would make the box application-modal; a loop of our own keeps it modeless.
  waiting.exec(QEventLoop::DialogExec);

  // This answer stands if the box is gone or no known button was clicked.
  platform::MsgResult result = unanswered(buttons);
  if (box != nullptr) {
    // With no clicked button, standardButton gives NoButton, which falls to the default and keeps
    // the answer set above.
    switch (box->standardButton(box->clickedButton())) {
      case QMessageBox::Ok:
        result = platform::MsgResult::Ok;
        break;
      case QMessageBox::Yes:
        result = platform::MsgResult::Yes;
        break;
      case QMessageBox::No:
        result = platform::MsgResult::No;
        break;
      case QMessageBox::Cancel:
        result = platform::MsgResult::Cancel;
        break;
      default:
        break;
    }
    delete box.data();
  }
  return result;
}

std::optional<std::string> QtDialogService::saveFileName(const std::string& filter) {
  // The program asks about an existing file itself ("File name exists!"): the dialog must not ask
  // first, with the opposite answer on its button.
  return chosen(QFileDialog::getSaveFileName(nullptr, QString(), QString(), qtFileFilter(filter), nullptr,
                                             QFileDialog::DontConfirmOverwrite));
}

std::optional<std::string> QtDialogService::openFileName(const std::string& filter) {
  return chosen(QFileDialog::getOpenFileName(nullptr, QString(), QString(), qtFileFilter(filter)));
}

}  // namespace qtview
