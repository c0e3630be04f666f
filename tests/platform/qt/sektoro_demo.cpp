// SPDX-License-Identifier: GPL-3.0-or-later
// The real window over a fake machine. Run it to look at the window and try it (nothing real is
// read or written), or with --screenshots DIR to render each tab and the About window to PNG
// files offscreen (and, with --accessible-tree FILE after it, to write what a screen reader
// reads on each tab into FILE).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/fake/fake_platform.h"
#include "platform/qt/accessible_tree.h"
#include "platform/qt/demo_devices.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_view.h"
#include "support/compressed_bytes.h"
#include "ui/faqja1.h"
#include "ui/izoti.h"

namespace {

// Picks the first row of a selector as the user would, if it has one.
void pickFirstRow(vcl::TComboBox& selector) {
  if (selector.Items.Count() > 0) selector.userPick(0);
}

bool save(QWidget& window, const QDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  if (window.grab().save(path)) {
    std::cout << path.toStdString() << '\n';
    return true;
  }
  std::cerr << "cannot write " << path.toStdString() << '\n';
  return false;
}

// Compressed images as they are downloaded: a zstd file of a 2 GiB disk (its size recorded) and a
// gzip file (none recorded), made by the tools from zeros.
constexpr const char* kCompressedImages[] = {"G:\\images\\raspios-lite.img.zst", "G:\\images\\backup.dskraw.gz"};

// The files the file dialogs answer with while the screenshots are taken, page by page, then page
// 1's compressed images.
void scriptFileChoices(fake::FakePlatform& fake) {
  fake.devices.addPatternFile("G:\\images\\usbstick.dskraw", 15ULL << 30);
  fake.devices.addPatternFile("G:\\images\\debian-12-netinst.iso", 658505728ULL);
  fake.devices.addFile(kCompressedImages[0],
                       testsupport::compressedWith("truncate -s 2G in && zstd -q -1 in -o out", {}));
  fake.devices.addFile(kCompressedImages[1],
                       testsupport::compressedWith("gzip -c in > out", std::vector<std::uint8_t>(1 << 20)));
  fake.dialogs.fileAnswers = {"G:\\images\\system.dskraw", "G:\\images\\usbstick.dskraw",
                              "G:\\images\\debian-12.iso", "G:\\images\\debian-12-netinst.iso",
                              kCompressedImages[0],        kCompressedImages[1]};
}

// Renders the four tabs, each with a device picked and a file chosen, and the About window; then
// closes the main window.
void takeScreenshots(qtview::QtView& view, faqja1::TForm1& main, izoti::TForm2& about, const QDir& dir,
                     const QString& treeFile, bool& ok) {
  QString tree;
  QWidget* strip = view.mainWindow().widgetOf(main.TabControl1);
  auto* tabs = strip != nullptr ? strip->findChild<QTabBar*>() : nullptr;
  if (tabs == nullptr) {
    ok = false;
    main.Close();
    return;
  }
  vcl::TComboBox* selectors[] = {&main.drive0, &main.drive1, &main.drive2, &main.drive3};
  vcl::TButton* fileButtons[] = {&main.saveas0, &main.browse1, &main.saveas2, &main.browse3};
  for (int tab = 0; tab < 4; ++tab) {
    tabs->setCurrentIndex(tab);  // as a click on the tab
    pickFirstRow(*selectors[tab]);
    if (auto* button = dynamic_cast<QPushButton*>(view.mainWindow().widgetOf(*fileButtons[tab]))) button->click();
    vcl::Application->waitUntil([&main]() { return !main.imagemeasurer.measuring(); });
    QApplication::processEvents();
    ok = save(view.mainWindow(), dir, QStringLiteral("screenshot-tab%1.png").arg(tab)) && ok;
    tree += QStringLiteral("--- tab %1\n").arg(tab) +
            testsupport::dumpAccessibleTree(testsupport::accessibleTree(&view.mainWindow()));
  }
  // Page 1 with a compressed image chosen: one that records its size, one that does not.
  tabs->setCurrentIndex(1);
  for (const char* name : {"screenshot-tab1-zst.png", "screenshot-tab1-gz.png"}) {
    if (auto* button = dynamic_cast<QPushButton*>(view.mainWindow().widgetOf(main.browse1))) button->click();
    vcl::Application->waitUntil([&main]() { return !main.imagemeasurer.measuring(); });
    QApplication::processEvents();
    ok = save(view.mainWindow(), dir, QString::fromLatin1(name)) && ok;
  }
  tabs->setCurrentIndex(0);
  main.IZOTI.Click();  // "About Sektoro" in the menu
  QApplication::processEvents();
  if (!about.Visible) {
    std::cerr << "the About window did not open\n";
    ok = false;
  }
  ok = save(view.aboutWindow(), dir, QStringLiteral("screenshot-about.png")) && ok;
  tree +=
      QStringLiteral("--- About\n") + testsupport::dumpAccessibleTree(testsupport::accessibleTree(&view.aboutWindow()));
  if (!treeFile.isEmpty()) {
    QFile out(treeFile);
    ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(tree.toUtf8()) >= 0 && ok;
  }
  main.Close();
}

}  // namespace

int main(int argc, char** argv) {
  const bool screenshots = (argc == 3 || argc == 5) && std::strcmp(argv[1], "--screenshots") == 0;
  const QString treeFile =
      argc == 5 && std::strcmp(argv[3], "--accessible-tree") == 0 ? QString::fromLocal8Bit(argv[4]) : QString();
  if (screenshots) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  QApplication::setFont(qtview::formFont("Tahoma", 11));

  fake::FakePlatform fake;
  testsupport::addDemoDevices(fake);
  if (screenshots) scriptFileChoices(fake);
  qtview::QtDialogService dialogs;
  qtview::QtEventLoop loop;
  // Offscreen nobody answers a box: the scripted dialogs answer then.
  vcl::TApplication application(screenshots ? static_cast<platform::DialogService&>(fake.dialogs)
                                            : static_cast<platform::DialogService&>(dialogs),
                                &loop);
  vcl::Application = &application;

  std::unique_ptr<qtview::QtView> view;
  bool ok = true;
  const QDir dir(screenshots ? QString::fromLocal8Bit(argv[2]) : QString());
  const int code = app::runProgram(fake.ports(), application, [&](faqja1::TForm1& main, izoti::TForm2& about) {
    view = std::make_unique<qtview::QtView>(main, about);
    if (screenshots) {
      QTimer::singleShot(0, [&view, &main, &about, &dir, &treeFile, &ok]() {
        takeScreenshots(*view, main, about, dir, treeFile, ok);
      });
    }
  });
  for (const std::string& text : fake.dialogs.texts()) std::cerr << "box: " << text << '\n';
  vcl::Application = nullptr;
  return ok ? code : 1;
}
