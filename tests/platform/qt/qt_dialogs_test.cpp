// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/qt/file_filter.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_view_fixture.h"

namespace {

// Checks the conversion of file filters, then opens real Qt save dialogs and message boxes and
// answers them from timers. A dialog call returns only once it is answered, so the timer is armed
// before the call and fires in the event loop that runs meanwhile. The message box tests share a
// fixture that installs an application object on Qt's loop and a helper that records what a box
// showed before pressing its button.
TEST(QtFileFilter, TurnsDescriptionPatternPairsIntoQtFilters) {
  struct Case {
    const char* filter;
    const char* expected;
  };
  // Fields pair up as description and pattern. Blanks around the bar go, semicolons become spaces
  // and ";;" joins the entries; a lone pattern serves as its own description, and an empty filter
  // stays empty.
  const Case cases[] = {
      {"*.dskraw | *.dskraw", "*.dskraw (*.dskraw)"},
      {"*.iso | *.iso", "*.iso (*.iso)"},
      {"Images|*.dskraw;*.img|All files|*.*", "Images (*.dskraw *.img);;All files (*.*)"},
      {"*.iso", "*.iso (*.iso)"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qtview::qtFileFilter(c.filter), QString::fromLatin1(c.expected)) << c.filter;
  }
}

// Choosing an existing file in the save dialog returns it without a question of the dialog's own:
// the program asks "File name exists!" itself, and two questions would ask the opposite.
TEST(QtSaveDialog, ChoosingAnExistingFileAsksNothingAndReturnsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString existing = dir.filePath(QStringLiteral("disk.dskraw"));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  int questions = 0;
  bool chose = false;
  QTimer poll;
  poll.setInterval(10);
  // Ticks while saveFileName is still waiting below. A message box is looked for first, since one
  // raised by the file dialog would be the active modal widget and must be counted and answered.
  QObject::connect(&poll, &QTimer::timeout, [&]() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++questions;
      box->button(QMessageBox::Yes)->click();  // let the dialog go on, so the test ends either way
      return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog != nullptr && dialog->isVisible() && !chose) {
        chose = true;
        dialog->selectFile(existing);
        // Queued, so the dialog closes after this callback has returned and not in the middle of
        // the loop over the top-level widgets. Going by name also reaches accept, which is
        // protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      }
    }
  });
  poll.start();
  qtview::QtDialogService dialogs;
  const std::optional<std::string> chosen = dialogs.saveFileName("*.dskraw | *.dskraw");
  poll.stop();
  ASSERT_TRUE(chose) << "no file dialog opened";
  EXPECT_EQ(questions, 0);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(QFileInfo(QString::fromStdString(*chosen)).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
}

// The program's application object on Qt's loop and dialogs, in place of the fake one while a
// test runs.
class QtMessageBox : public testsupport::QtViewFixture {
 protected:
  void SetUp() override {
    qtApplication = std::make_unique<vcl::TApplication>(dialogs, &loop);
    vcl::Application = qtApplication.get();
  }
  void TearDown() override {
    // The base goes first, so the view is gone before the global pointer changes; the pointer must
    // be back on the fake before qtApplication is destroyed with the fixture.
    QtViewFixture::TearDown();
    vcl::Application = &fake.application;
  }

  // The open message box, or null.
  static QMessageBox* openBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
  }

  // While the next box is open: click button of the main window, remember what the box showed,
  // then answer it.
  void actWhileOpen(QPushButton* mainButton, QMessageBox::StandardButton answer) {
    // Owned by the main window when there is a view, so a timer whose box never opens goes away
    // with it.
    auto* poll = new QTimer(view.get() != nullptr ? &view->mainWindow() : nullptr);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, mainButton, answer]() {
      QMessageBox* box = openBox();
      if (box == nullptr) return;
      // Stopped before the clicks, which may run handlers and events, so that a further tick
      // cannot answer a second time.
      poll->stop();
      boxCaption = box->windowTitle();
      boxText = box->text();
      boxIcon = box->icon();
      boxModality = box->windowModality();
      clickThroughWindow(mainButton);
      box->button(answer)->click();
    });
    poll->start(10);
  }

  // The application object is built on dialogs and loop, so it is declared after them and
  // destroyed before them.
  qtview::QtDialogService dialogs;
  qtview::QtEventLoop loop;
  std::unique_ptr<vcl::TApplication> qtApplication;
  QString boxCaption;
  QString boxText;
  QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
  Qt::WindowModality boxModality = Qt::ApplicationModal;
};

TEST_F(QtMessageBox, BoxFromAHandlerLeavesTheMainWindowUsable) {
  create();
  attach();
  form->Show();
  bool boxOpen = false;
  int cancels = 0;
  int cancelsWhileOpen = 0;
  form->cancel0.Enabled = true;
  form->cancel0.Visible = true;
  form->cancel0.OnClick = [&](vcl::TObject*) {
    ++cancels;
    if (boxOpen) ++cancelsWhileOpen;
  };
  // Starts as a value the Ok box is not expected to give, so the check below shows that the call
  // really set it.
  platform::MsgResult answer = platform::MsgResult::Cancel;
  form->start0.Enabled = true;
  form->start0.Visible = true;
  form->start0.OnClick = [&](vcl::TObject*) {
    boxOpen = true;
    answer = vcl::Application->MessageBox("The device is not ready.", "Sektoro", platform::MsgButtons::Ok,
                                          platform::MsgIcon::Error);
    boxOpen = false;
  };
  // Armed before the click on start0, because that click returns only after the handler's box has
  // been answered.
  actWhileOpen(widget<QPushButton>(form->cancel0), QMessageBox::Ok);
  QTest::mouseClick(widget<QPushButton>(form->start0), Qt::LeftButton);

  EXPECT_EQ(answer, platform::MsgResult::Ok);
  EXPECT_EQ(cancelsWhileOpen, 1);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(boxCaption, QStringLiteral("Sektoro"));
  EXPECT_EQ(boxText, QStringLiteral("The device is not ready."));
  EXPECT_EQ(boxIcon, QMessageBox::Critical);
  EXPECT_EQ(boxModality, Qt::NonModal);
  EXPECT_EQ(openBox(), nullptr);
}

TEST_F(QtMessageBox, BoxSentFromAWorkerWaitsForItsAnswerWhileTheWindowWorks) {
  create();
  attach();
  form->Show();
  int cancels = 0;
  form->cancel1.Enabled = true;
  form->cancel1.Visible = true;
  form->cancel1.OnClick = [&](vcl::TObject*) { ++cancels; };
  actWhileOpen(widget<QPushButton>(form->cancel1), QMessageBox::Yes);

  std::atomic<bool> done{false};
  platform::MsgResult answer = platform::MsgResult::Cancel;
  // The worker only sends the request and sets done afterwards. The answer is a plain variable: it
  // is read after join, which orders the write before the read.
  std::thread worker([&]() {
    vcl::Application->send([&]() {
      answer = vcl::Application->MessageBox("Do you want to stop?", "Sektoro", platform::MsgButtons::YesNo,
                                            platform::MsgIcon::None);
    });
    done = true;
  });
  // This thread has to keep handling events, or the box could neither open nor be answered and the
  // worker would wait on.
  const bool finished = processUntil([&]() { return done.load(); });
  if (!finished) {
    // Release the worker before failing: it waits for the box.
    if (QMessageBox* box = openBox()) box->close();
    processUntil([&]() { return done.load(); });
  }
  // Must come before the assertion: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the whole process.
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(answer, platform::MsgResult::Yes);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(boxText, QStringLiteral("Do you want to stop?"));
  EXPECT_EQ(boxIcon, QMessageBox::NoIcon);
}

TEST_F(QtMessageBox, ClosingAQuestionWithoutAButtonAnswersNo) {
  // Fires inside the box's own loop, as messageBox blocks below. Closing presses no button, so the
  // result has to come from the box's escape choice, No.
  QTimer::singleShot(20, []() {
    if (QMessageBox* box = openBox()) box->close();
  });
  const auto answer =
      dialogs.messageBox("Replace the file?", "Sektoro", platform::MsgButtons::YesNo, platform::MsgIcon::None);
  EXPECT_EQ(answer, platform::MsgResult::No);
}

}  // namespace
