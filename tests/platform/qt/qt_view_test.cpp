// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "platform/qt/control_widgets.h"
#include "platform/qt/demo_devices.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_view_fixture.h"

namespace {

using testsupport::QtViewFixture;

class QtView : public QtViewFixture {};

// The action whose caption, without its access-key mark, is text.
QAction* menuAction(QMenuBar* bar, const QString& text) {
  for (QAction* action : bar->actions()) {
    if (QString(action->text()).remove(QLatin1Char('&')) == text) return action;
  }
  return nullptr;
}

TEST(QtFonts, FormsGetTahomaAtTheirPixelHeight) {
  if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
    GTEST_SKIP() << "no Tahoma here (Debian's fonts-wine ships one)";
  }
  const QFontInfo info(qtview::formFont("Tahoma", 11));
  EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(info.pixelSize(), 11);
}

TEST_F(QtView, MainWindowRendersAtItsSize) {
  createAndShow();
  attach();
  qtview::FormWindow& window = view->mainWindow();
  ASSERT_TRUE(window.isVisible());
  // FormCreate gives the client size below the menu bar.
  ASSERT_GT(form->ClientWidth, 0);
  const QSize client(form->ClientWidth, form->ClientHeight);
  EXPECT_EQ(window.clientArea()->size(), client);
  const QSize expected(client.width(), client.height() + window.menuBar()->height());
  EXPECT_EQ(window.size(), expected);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Sektoro"));
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  // Every control of the main window fits in its client area.
  for (vcl::TComponent* component : form->Components()) {
    auto* control = dynamic_cast<vcl::TControl*>(component);
    if (control == nullptr || control->Parent != nullptr || control == &form->palidhje) continue;
    EXPECT_LE(control->Left + control->Width, client.width()) << control->Name();
    EXPECT_LE(control->Top + control->Height, client.height()) << control->Name();
  }

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("main.png"));
  ASSERT_TRUE(window.grab().save(path));
  const QImage image(path);
  ASSERT_EQ(image.size(), expected);
  // Not blank: the white client area, the tab strip, frames, text and buttons give many colours.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 20);
  EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), qRgb(255, 255, 255));

  // The window follows a later change of the model's size; without a client size the outer size
  // less the frame the forms were laid out for counts.
  form->ClientWidth = 800;
  EXPECT_EQ(window.width(), 800);
  form->ClientWidth = 0;
  form->ClientHeight = 0;
  EXPECT_EQ(window.size(), QSize(743 - 2 * qtview::FormWindow::kBorder,
                                 283 - qtview::FormWindow::kCaption - 2 * qtview::FormWindow::kBorder));
}

TEST_F(QtView, ControlsSitAtTheirPlacesWithFramesBehind) {
  create();
  attach();
  // A selector sits inside its frame (which names it for screen readers), at its place on the form.
  auto* combo = widget<QComboBox>(form->drive0);
  EXPECT_EQ(combo->parentWidget(), widget<QGroupBox>(form->source0));
  EXPECT_EQ(QRect(combo->mapTo(view->mainWindow().clientArea(), QPoint(0, 0)), combo->size()), QRect(25, 62, 177, 21));
  // The shutdown box lies on the tab strip, placed in the strip's coordinates.
  auto* check = widget<QCheckBox>(form->CheckBox1);
  EXPECT_EQ(check->parentWidget(), widget<QWidget>(form->TabControl1));
  EXPECT_EQ(check->geometry(), QRect(9, 172, 160, 13));
  // Verify sits beside it, on the strip too, in the same font and height.
  auto* verify = widget<QCheckBox>(form->CheckBox2);
  EXPECT_EQ(verify->parentWidget(), check->parentWidget());
  EXPECT_EQ(verify->text(), QStringLiteral("Verify"));
  EXPECT_EQ(verify->y(), check->y());
  EXPECT_EQ(verify->height(), check->height());
  EXPECT_GT(verify->x(), check->x() + check->width());
  EXPECT_EQ(verify->font(), check->font());
  EXPECT_FALSE(verify->isChecked());
  // Frames and the tab strip are stacked below every other control of the client area.
  const QObjectList& stack = view->mainWindow().clientArea()->children();
  const auto position = [&stack](const QWidget* w) { return stack.indexOf(w); };
  EXPECT_LT(position(widget<QWidget>(form->TabControl1)), position(widget<QGroupBox>(form->source0)));
  EXPECT_LT(position(widget<QGroupBox>(form->source0)), position(widget<QPushButton>(form->refresh0)));
  EXPECT_LT(position(widget<QGroupBox>(form->destination0)), position(widget<QLineEdit>(form->image0)));
  // A fixed caption keeps its size; a caption that sizes itself takes its text's width.
  EXPECT_EQ(widget<QLabel>(form->ora)->width(), 16);
  auto* label = widget<QLabel>(form->sectors0);
  form->sectors0.Caption = "1234567890123456789012345";
  EXPECT_EQ(label->text(), QStringLiteral("1234567890123456789012345"));
  EXPECT_GT(label->width(), 70);
}

TEST_F(QtView, PickingARowRunsTheModelsClickThenItsChange) {
  create();
  attach();
  std::vector<std::string> events;
  form->drive0.OnClick = [&](vcl::TObject*) { events.push_back("click " + form->drive0.Text.get()); };
  form->drive0.OnChange = [&](vcl::TObject*) { events.push_back("change " + form->drive0.Text.get()); };
  form->drive0.Items.Add("C: System");
  form->drive0.Items.Add("D: Data");
  form->drive0.Visible = true;
  auto* combo = widget<QComboBox>(form->drive0);
  ASSERT_EQ(combo->count(), 2);
  // The placeholder shows though it is no row.
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(combo->placeholderText(), QStringLiteral("Select Partition:"));
  EXPECT_FALSE(combo->isEditable());

  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(events, (std::vector<std::string>{"click C: System", "change C: System"}));
  EXPECT_EQ(form->drive0.ItemIndex, 0);
  EXPECT_EQ(combo->currentText(), QStringLiteral("C: System"));

  // A letter picks nothing in a list without a text field: the model takes the key and drops it.
  events.clear();
  QTest::keyClick(combo, Qt::Key_D);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(form->drive0.Text.get(), "C: System");
  EXPECT_EQ(combo->currentIndex(), 0);

  // The program puts the placeholder back: the widget shows it again.
  form->drive0.Text = "Select Partition:";
  form->drive0.ItemIndex = -1;
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(combo->placeholderText(), QStringLiteral("Select Partition:"));
}

TEST_F(QtView, ScannedDevicesPickedInTheWindowFillThePage) {
  testsupport::addDemoDevices(fake);
  createAndShow();
  attach();
  auto* combo = widget<QComboBox>(form->drive0);
  ASSERT_EQ(combo->count(), form->drive0.Items.Count());
  ASSERT_GT(combo->count(), 1);
  const int row = rowStartingWith(form->drive0, "D:");
  ASSERT_GE(row, 0);
  EXPECT_FALSE(widget<QPushButton>(form->saveas0)->isEnabled());

  pickFromList(combo, row);
  // The page's own handlers ran: the figures of D: (135 GiB of 512-byte sectors), then the rule
  // that offers Save As.
  EXPECT_EQ(form->drive0.ItemIndex, row);
  EXPECT_EQ(combo->currentIndex(), row);
  EXPECT_EQ(widget<QLabel>(form->drivesize0)->text(), QStringLiteral("135"));
  EXPECT_EQ(widget<QLabel>(form->bytepersector0)->text(), QStringLiteral("512"));
  EXPECT_TRUE(widget<QPushButton>(form->saveas0)->isEnabled());
  EXPECT_EQ(widget<QLineEdit>(form->image0)->text(), QStringLiteral("*.dskraw"));

  // Another tab shows its own page and hides this one.
  QTabBar* tabs = tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
  EXPECT_TRUE(combo->isHidden());
  EXPECT_FALSE(widget<QComboBox>(form->drive3)->isHidden());
}

TEST_F(QtView, TypingIntoTheEditableSelectorReachesTheModel) {
  create();
  attach();
  int changes = 0;
  std::string keys;
  form->drive3.OnChange = [&](vcl::TObject*) { ++changes; };
  form->drive3.OnKeyPress = [&](vcl::TObject*, char& key) {
    keys += key;
    if (key == 'q') key = 0;  // discarded
  };
  form->drive3.Visible = true;
  auto* combo = widget<QComboBox>(form->drive3);
  ASSERT_TRUE(combo->isEditable());
  EXPECT_EQ(combo->currentText(), QStringLiteral("Select Disc:"));
  combo->lineEdit()->end(false);
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("xq"));
  EXPECT_EQ(keys, "xq");
  EXPECT_EQ(form->drive3.Text.get(), "Select Disc:x");
  EXPECT_EQ(combo->currentText(), QStringLiteral("Select Disc:x"));
  EXPECT_EQ(changes, 1);
  // Deleting is an edit of the text.
  QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(form->drive3.Text.get(), "Select Disc:");
  EXPECT_EQ(changes, 2);
}

TEST_F(QtView, ButtonsFollowTheModelAndClickIt) {
  create();
  attach();
  int clicks = 0;
  form->start0.OnClick = [&](vcl::TObject*) { ++clicks; };
  form->start0.Visible = true;
  auto* button = widget<QPushButton>(form->start0);
  EXPECT_EQ(button->text(), QStringLiteral("Start"));
  EXPECT_FALSE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 0);

  form->start0.Enabled = true;
  EXPECT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);

  form->start0.Caption = "Go";
  EXPECT_EQ(button->text(), QStringLiteral("Go"));
  form->start0.Visible = false;
  EXPECT_TRUE(button->isHidden());
}

TEST_F(QtView, ProgressBarShowsPositionOrMarquee) {
  create();
  attach();
  auto* bar = widget<QProgressBar>(form->progresbar);
  form->progresbar.Max = 5000;
  form->progresbar.Position = 1250;
  EXPECT_EQ(bar->maximum(), 5000);
  EXPECT_EQ(bar->value(), 1250);
  form->progresbar.Style = vcl::TProgressBarStyle::pbstMarquee;
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 0);
  form->progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
  EXPECT_EQ(bar->maximum(), 5000);
  EXPECT_EQ(bar->value(), 1250);
}

TEST_F(QtView, TabsCheckBoxAndFileFieldFollowTheModel) {
  create();
  attach();
  QTabBar* tabs = tabBar();
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(3), QStringLiteral("Burn ISO Image to CD/DVD/BD"));
  int changes = 0;
  form->TabControl1.OnChange = [&](vcl::TObject*) { ++changes; };
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  EXPECT_EQ(form->TabControl1.TabIndex, 2);
  EXPECT_EQ(changes, 1);

  // While a job runs the tabs take no click, but the shutdown box on the strip stays usable.
  form->TabControl1.Enabled = false;
  EXPECT_FALSE(tabs->isEnabled());
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_EQ(form->TabControl1.TabIndex, 2);
  EXPECT_EQ(tabs->currentIndex(), 2);
  auto* check = widget<QCheckBox>(form->CheckBox1);
  EXPECT_TRUE(check->isEnabled());
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
  EXPECT_TRUE(form->CheckBox1.Checked);
  form->CheckBox1.Checked = false;
  EXPECT_FALSE(check->isChecked());
  auto* verify = widget<QCheckBox>(form->CheckBox2);
  EXPECT_TRUE(verify->isEnabled());
  QTest::mouseClick(verify, Qt::LeftButton, {}, QPoint(6, verify->height() / 2));
  EXPECT_TRUE(form->CheckBox2.Checked);
  form->CheckBox2.Checked = false;

  auto* field = widget<QLineEdit>(form->image0);
  EXPECT_TRUE(field->isReadOnly());
  EXPECT_EQ(field->text(), QStringLiteral("*.dskraw"));
  form->image0.Text = "/srv/images/system.dskraw";
  EXPECT_EQ(field->text(), QStringLiteral("/srv/images/system.dskraw"));
}

TEST_F(QtView, CloseButtonAsksTheForm) {
  create();
  attach();
  form->Show();
  int asked = 0;
  form->OnClose = [&](vcl::TObject*, vcl::TCloseAction& action) {
    ++asked;
    action = vcl::TCloseAction::caNone;
  };
  view->mainWindow().close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(view->mainWindow().isVisible());
  EXPECT_TRUE(form->Visible);

  form->OnClose = [&](vcl::TObject*, vcl::TCloseAction&) { ++asked; };
  view->mainWindow().close();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(view->mainWindow().isVisible());
  EXPECT_TRUE(fake.application.Terminated());
}

TEST_F(QtView, MenuItemsClickTheModel) {
  create();
  attach();
  QMenuBar* bar = view->mainWindow().menuBar();
  QAction* file = menuAction(bar, QStringLiteral("File"));
  QAction* aboutItem = menuAction(bar, QStringLiteral("About Sektoro"));
  ASSERT_NE(file, nullptr);
  ASSERT_NE(aboutItem, nullptr);
  ASSERT_NE(menuAction(bar, QStringLiteral("Facebook")), nullptr);
  // "About Sektoro" acts at once; "File" opens its entries.
  EXPECT_EQ(aboutItem->menu(), nullptr);
  ASSERT_NE(file->menu(), nullptr);
  int aboutClicks = 0;
  int exitClicks = 0;
  form->IZOTI.OnClick = [&](vcl::TObject*) { ++aboutClicks; };
  form->mshele.OnClick = [&](vcl::TObject*) { ++exitClicks; };
  aboutItem->trigger();
  QAction* exit = menuAction(bar, QStringLiteral("File"))->menu()->actions().value(0);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->text(), QStringLiteral("&Exit"));
  exit->trigger();
  EXPECT_EQ(aboutClicks, 1);
  EXPECT_EQ(exitClicks, 1);

  // The link entries, in the model's order; one opens its own page.
  QMenu* links = menuAction(bar, QStringLiteral("Facebook"))->menu();
  ASSERT_NE(links, nullptr);
  ASSERT_EQ(links->actions().size(), static_cast<qsizetype>(form->facebook.Items.size()));
  ASSERT_EQ(links->actions().size(), 9);
  links->actions().value(2)->trigger();
  ASSERT_EQ(fake.shell.openedLinks.size(), 1U);
  EXPECT_EQ(QString(links->actions().value(2)->text()).remove(QLatin1Char('&')),
            qtview::qs(form->facebook.Items[2]->Caption));
}

TEST_F(QtView, MenusHaveAccessKeysAndAltFOpensFile) {
  createAndShow();
  attach();
  QMenuBar* bar = view->mainWindow().menuBar();
  QStringList captions;
  for (QAction* action : bar->actions()) captions.append(action->text());
  EXPECT_EQ(captions, (QStringList{"&File", "F&acebook", "About &Sektoro"}));
  // Every link entry has its own key.
  QSet<QChar> keys;
  for (QAction* entry : menuAction(bar, QStringLiteral("Facebook"))->menu()->actions()) {
    const QString text = entry->text();
    const qsizetype mark = text.indexOf(QLatin1Char('&'));
    ASSERT_GE(mark, 0) << text.toStdString();
    keys.insert(text.at(mark + 1).toLower());
  }
  EXPECT_EQ(keys.size(), 9);

  QWidget& window = view->mainWindow();
  window.activateWindow();
  ASSERT_TRUE(processUntil([&]() { return QApplication::activeWindow() == &window; }));
  QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
  QMenu* file = menuAction(bar, QStringLiteral("File"))->menu();
  EXPECT_TRUE(processUntil([&]() { return file->isVisible(); }));
  file->close();
}

TEST_F(QtView, TimerFiresWhileEnabled) {
  create();
  attach();
  int ticks = 0;
  form->Timer1.OnTimer = [&](vcl::TObject*) { ++ticks; };
  form->Timer1.Interval = 10;
  form->Timer1.Enabled = true;
  EXPECT_TRUE(processUntil([&]() { return ticks >= 2; }));
  form->Timer1.Enabled = false;
  const int stopped = ticks;
  processUntil([]() { return false; }, 100);
  EXPECT_EQ(ticks, stopped);
}

TEST_F(QtView, AboutWindowShowsItsPicturesAndStaysOnTop) {
  create();
  about->ClientWidth = 587;
  about->ClientHeight = 256;
  about->BorderStyle = vcl::TFormBorderStyle::bsDialog;
  about->FormStyle = vcl::TFormStyle::fsStayOnTop;
  about->Image1.Picture = "about_logo";
  about->Image1.SetBounds(0, 0, 256, 256);
  attach();
  about->Image2.Picture = "about_banner";
  qtview::FormWindow& window = view->aboutWindow();
  EXPECT_FALSE(window.isVisible());
  about->Show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.size(), QSize(587, 256));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_EQ(widget<QLabel>(about->Image1)->pixmap().size(), QSize(256, 256));
  EXPECT_EQ(widget<QLabel>(about->Image2)->pixmap().size(), QSize(332, 117));
  // Its close button hides it through the form.
  window.close();
  EXPECT_FALSE(about->Visible);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(QtView, ViewGoneBeforeTheModelLeavesNoWatcher) {
  create();
  attach();
  view.reset();
  // Every watcher was taken off: these changes reach no widget (the sanitizer sees any that do).
  form->drive0.Items.Add("C: System");
  form->drive0.Text = "C: System";
  form->start0.Enabled = true;
  form->progresbar.Position = 10;
  form->Timer1.Enabled = true;
  EXPECT_EQ(form->drive0.Items.Count(), 1);
}

}  // namespace
