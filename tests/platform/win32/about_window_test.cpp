// SPDX-License-Identifier: GPL-3.0-or-later
// The About window's native view: a topmost, non-modal window of the model's client size with
// the two pictures from the program's resources; OK hides it, the title bar's close hides it.
#include <gtest/gtest.h>

#include "platform/shell.h"
#include "ui/izoti.h"
#include "view_fixture.h"

namespace wintest {
namespace {

// These tests drive the native window that win32::FormView builds for izoti::TForm2 with window
// messages, and read it back through Win32 calls. The form is given a LinkShell, which records
// each address passed to openLink, so a click on a link button can be counted without opening
// anything. The view starts hidden, so each test calls Show() before it looks at the visible
// window.
class LinkShell final : public platform::Shell {
 public:
  std::vector<platform::VolumeRow> volumes() override { return {}; }
  platform::Result<std::uint64_t> freeBytes(const std::string&) override {
    return platform::Result<std::uint64_t>::failure(1);
  }
  std::string volumeRootOf(const std::string& path) override { return path; }
  void openLink(const std::string& address) override { links.push_back(address); }
  std::vector<std::string> links;
};

class AboutWindow : public ViewFixture {
 protected:
  // Members are built in declaration order, shell, then about, then aboutView, so each exists
  // before the one that takes it and goes after it.
  AboutWindow() : about(nullptr, shell), aboutView(about, view.get()) {}
  LinkShell shell;
  izoti::TForm2 about;
  win32::FormView aboutView;
};

SIZE bitmapSize(HWND picture) {
  // STM_GETIMAGE leaves the bitmap with the control, so it is not deleted here. A missing picture
  // comes out as 0 by 0 and fails the size checks.
  const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

TEST_F(AboutWindow, IsTopmostOfItsClientSizeWithBothPictures) {
  EXPECT_FALSE(IsWindowVisible(aboutView.window())) << "created hidden";
  about.Show();
  EXPECT_TRUE(IsWindowVisible(aboutView.window()));
  EXPECT_NE(GetWindowLongPtrW(aboutView.window(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(GetWindow(aboutView.window(), GW_OWNER), view->window()) << "no task-bar button of its own";
  RECT client{};
  GetClientRect(aboutView.window(), &client);
  EXPECT_EQ(client.right, 587);
  EXPECT_EQ(client.bottom, 256);
  const SIZE logo = bitmapSize(aboutView.nativeOf(about.Image1));
  EXPECT_EQ(logo.cx, 256);
  EXPECT_EQ(logo.cy, 256);
  const SIZE banner = bitmapSize(aboutView.nativeOf(about.Image2));
  EXPECT_EQ(banner.cx, 332);
  EXPECT_EQ(banner.cy, 117);
}

TEST_F(AboutWindow, OkAndTitleBarCloseHideItAndDonationOpensItsPage) {
  about.Show();
  // SendMessageW returns only after the click is handled, so the results can be checked at once.
  SendMessageW(aboutView.nativeOf(about.Button2), BM_CLICK, 0, 0);
  EXPECT_EQ(shell.links.size(), 1u);
  EXPECT_TRUE(IsWindowVisible(aboutView.window()));
  SendMessageW(aboutView.nativeOf(about.Button1), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowVisible(aboutView.window()));
  // Shown again, or the check after WM_CLOSE would pass on the hiding that Button1 already did.
  about.Show();
  SendMessageW(aboutView.window(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(aboutView.window()));
  EXPECT_FALSE(application.Terminated()) << "only the main window ends the program";
  EXPECT_TRUE(IsWindow(aboutView.window())) << "hidden, not destroyed";
}

}  // namespace
}  // namespace wintest
