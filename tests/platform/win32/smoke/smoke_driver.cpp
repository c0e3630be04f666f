// SPDX-License-Identifier: GPL-3.0-or-later
// Works the running sektoro.exe from outside, as a user would: waits for its window and checks
// what it shows, selects a tab with the keyboard, asks it to close. It never presses a button
// that starts a job. Exit code 0 when every check held; each failed check is printed.
//   smoke_driver check-start | select-tab <n> | browse | about | close
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Failed checks counted over one run of the driver. Each command looks up the windows it needs
// afresh, passes what it sees through check, and turns this count into its exit code, so a failed
// check doesn't stop the ones after it. A command returns early only when the window or control
// that the rest depends on is missing.
int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "[ ok ]" : "[FAIL]", what.c_str());
  if (!ok) ++failures;
}

// Polls every 100 ms, up to 900 times, so a slow start is given about 90 seconds. Visibility is
// required too, because a window can be found by class and title before it is shown. Null means
// the time ran out.
HWND findMain() {
  for (int waited = 0; waited < 900; ++waited) {
    HWND window = FindWindowW(L"SektoroForm", L"Sektoro");
    if (window != nullptr && IsWindowVisible(window)) return window;
    Sleep(100);
  }
  return nullptr;
}

// WM_GETTEXT is sent because GetWindowText does not fetch the text of a control in another
// process. The wait ends after 5 seconds, or sooner if the program hangs; the zeroed buffer then
// gives an empty string. Text beyond 255 characters is cut.
std::wstring textOf(HWND window) {
  wchar_t buffer[256] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &copied);
  return buffer;
}

std::wstring classOf(HWND window) {
  wchar_t buffer[64] = {};
  GetClassNameW(window, buffer, 64);
  return buffer;
}

std::vector<HWND> descendants(HWND parent) {
  std::vector<HWND> all;
  // EnumChildWindows also walks the children of children, so controls nested inside a page are
  // found without knowing the nesting. The callback captures nothing, as a Windows callback must,
  // and gets the list through its LPARAM.
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

// The visible control of that class and text, or null.
HWND visibleControl(HWND main, const wchar_t* windowClass, const wchar_t* text) {
  for (HWND child : descendants(main)) {
    // IsWindowVisible is also false when a parent is hidden, so controls on a page that is not
    // shown are skipped. That is what lets equal texts on two pages be told apart, and what the
    // "hidden" checks rely on. The class is compared without regard to case, the text exactly.
    if (!IsWindowVisible(child) || _wcsicmp(classOf(child).c_str(), windowClass) != 0) continue;
    if (text == nullptr || textOf(child) == text) return child;
  }
  return nullptr;
}

RECT placeIn(HWND control, HWND parent) {
  RECT area{};
  GetWindowRect(control, &area);
  // Turns screen coordinates into the parent's client coordinates. The RECT is handed over as its
  // two corner points, hence the count of 2.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

// For printed names only: a character outside ASCII becomes '?', so the output doesn't depend on
// the console's code page.
std::string narrow(const wchar_t* text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}

// A control of page 0 at its place; width and height are checked when given (> 0).
// The scale the program draws at: its places are the 96-DPI figures times dpi / 96.
int screenDpi = 96;
int sc(int value) { return MulDiv(value, screenDpi, 96); }

void readDpi(HWND main) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  // Looked up at run time because older Windows lacks the function; linking to it directly would
  // keep the driver from starting there. Without it, or when it returns 0, the DPI of the whole
  // screen is used.
  const auto getDpi =
      user32 != nullptr
          ? reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
          : nullptr;
  if (getDpi != nullptr && getDpi(main) != 0) {
    screenDpi = static_cast<int>(getDpi(main));
    return;
  }
  const HDC screen = GetDC(nullptr);
  screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

void expectControl(HWND main, const wchar_t* windowClass, const wchar_t* text, int left, int top, int width, int height,
                   bool enabled) {
  const std::string name = narrow(windowClass) + " \"" + (text != nullptr ? narrow(text) : "") + "\"";
  HWND control = visibleControl(main, windowClass, text);
  check(control != nullptr, name + " is shown");
  if (control == nullptr) return;
  const RECT at = placeIn(control, GetParent(control));
  // Left and top are compared in every case, relative to the control's direct parent and not the
  // main window. The labels pass width 0, which leaves their width out of the check.
  const bool placed = at.left == sc(left) && at.top == sc(top) && (width <= 0 || at.right - at.left == sc(width)) &&
                      (height <= 0 || at.bottom - at.top == sc(height));
  char where[96];
  std::snprintf(where, sizeof where, " at %ld,%ld %ldx%ld", at.left, at.top, at.right - at.left, at.bottom - at.top);
  check(placed, name + where);
  check((IsWindowEnabled(control) != FALSE) == enabled, name + (enabled ? " enabled" : " disabled"));
}

HWND tabStrip(HWND main) { return visibleControl(main, WC_TABCONTROLW, nullptr); }

int checkStart() {
  HWND main = findMain();
  check(main != nullptr, "a window titled \"Sektoro\" appears");
  if (main == nullptr) return 1;
  // Has to come before the first use of sc below, which would otherwise scale by the starting
  // value of 96.
  readDpi(main);
  std::printf("[info] drawn at %d DPI\n", screenDpi);
  RECT client{};
  GetClientRect(main, &client);
  // A client rectangle starts at 0,0, so its right edge is its width.
  check(client.right == sc(737), "client area 737 pixels wide at 96 DPI, scaled");
  HWND tabs = tabStrip(main);
  check(tabs != nullptr, "tab strip shown");
  if (tabs != nullptr) {
    check(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) == 4, "four tabs");
    check(SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 0, "tab 0 selected");
    const RECT at = placeIn(tabs, main);
    check(at.left == sc(9) && at.top == sc(8) && at.right - at.left == sc(720) && at.bottom - at.top == sc(217),
          "tab strip at 9,8 720x217, scaled");
  }
  expectControl(main, L"Button", L"Source", 17, 40, 272, 134, true);
  expectControl(main, L"Button", L"Refresh", 208, 60, 75, 25, true);
  expectControl(main, L"Static", L"Total Sectors:", 24, 91, 0, 17, true);
  expectControl(main, L"Static", L"Free Space in GB:", 25, 153, 0, 17, true);
  expectControl(main, L"Button", L"Destination", 295, 40, 423, 103, true);
  expectControl(main, L"Edit", L"*.dskraw", 300, 62, 331, 21, true);
  expectControl(main, L"Button", L"Save As...", 637, 60, 75, 25, false);
  expectControl(main, L"Button", L"Start", 295, 149, 70, 25, false);
  expectControl(main, L"Button", L"Cancel", 371, 149, 70, 25, false);
  expectControl(main, L"Button", L"When complete: Shut down", 9, 172, 160, 13, true);
  expectControl(main, L"msctls_progress32", nullptr, 17, 199, 702, 17, true);
  HWND combo = visibleControl(main, L"ComboBox", nullptr);
  check(combo != nullptr, "the source selector is shown");
  if (combo != nullptr) {
    const RECT at = placeIn(combo, main);
    check(at.left == sc(25) && at.top == sc(62) && at.right - at.left == sc(177),
          "the source selector at 25,62, 177 wide, scaled");
    // CB_ERR is the combo box's answer when no row is selected. Save As... and Start are expected
    // disabled in this same state.
    check(SendMessageW(combo, CB_GETCURSEL, 0, 0) == CB_ERR, "no row chosen at start");
    // What the first scan found depends on the system the test runs on: shown, not checked.
    std::printf("[info] the source selector lists %ld devices\n",
                static_cast<long>(SendMessageW(combo, CB_GETCOUNT, 0, 0)));
  }
  check(visibleControl(main, L"Button", L"Browse...") == nullptr, "page 1's Browse... hidden");
  check(visibleControl(main, L"Button", L"Erase Disc..") == nullptr, "page 3's Erase Disc.. hidden");
  RECT outer{};
  GetWindowRect(main, &outer);
  // The outer frame as left, top, width and height in screen pixels, on a line of fixed form that
  // a calling script can pick out.
  std::printf("WINDOW %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
  return failures == 0 ? 0 : 1;
}

int selectTab(int index) {
  HWND main = findMain();
  HWND tabs = main != nullptr ? tabStrip(main) : nullptr;
  check(tabs != nullptr, "tab strip found");
  if (tabs == nullptr) return 1;
  // The keyboard moves the selection one tab at a time, as a user's arrow key does.
  for (auto at = SendMessageW(tabs, TCM_GETCURSEL, 0, 0); at < index; ++at) {
    PostMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    PostMessageW(tabs, WM_KEYUP, VK_RIGHT, 0);
  }
  bool switched = false;
  for (int waited = 0; waited < 50 && !switched; ++waited) {
    Sleep(100);
    // The keys are still queued when the loop above ends, so the result is polled for up to 5
    // seconds. For tab 1 the page's own Browse... must be visible too, so the checks below don't
    // run before the page has changed.
    switched = SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == index &&
               (index != 1 || visibleControl(main, L"Button", L"Browse...") != nullptr);
  }
  check(switched, "tab " + std::to_string(index) + " selected with its page shown");
  if (index == 1) {
    expectControl(main, L"Button", L"Browse...", 354, 60, 75, 25, true);
    expectControl(main, L"Edit", L"*.dskraw", 25, 62, 323, 21, true);
    check(visibleControl(main, L"Button", L"Save As...") == nullptr, "page 0's Save As... hidden");
    check(visibleControl(main, L"Static", L"Free Space in GB:") != nullptr, "page 1's figures shown");
  }
  return failures == 0 ? 0 : 1;
}

// Opens the menu bar's "About Sektoro" with the keyboard (Alt, right, right, Enter), as a user
// may; the About window must come up in front.
void pressKey(WORD key) {
  INPUT strokes[2] = {};
  strokes[0].type = INPUT_KEYBOARD;
  strokes[0].ki.wVk = key;
  strokes[1].type = INPUT_KEYBOARD;
  strokes[1].ki.wVk = key;
  strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // Both strokes go in one call, so no other input can fall between press and release. SendInput
  // reaches whichever window has the keyboard, so the caller brings the right one to the front
  // first. The pause gives the menu time to react before the next key.
  SendInput(2, strokes, sizeof(INPUT));
  Sleep(200);
}

int openAbout() {
  HWND main = findMain();
  check(main != nullptr, "window found");
  if (main == nullptr) return 1;
  SetForegroundWindow(main);
  Sleep(200);
  for (WORD key : {WORD{VK_MENU}, WORD{VK_RIGHT}, WORD{VK_RIGHT}, WORD{VK_RETURN}}) pressKey(key);
  HWND about = nullptr;
  for (int waited = 0; waited < 50 && about == nullptr; ++waited) {
    Sleep(100);
    // The About window has the same class as the main window; only the title tells them apart.
    HWND candidate = FindWindowW(L"SektoroForm", L"About");
    if (candidate != nullptr && IsWindowVisible(candidate)) about = candidate;
  }
  check(about != nullptr, "the About window is shown");
  if (about == nullptr) return 1;
  check((GetWindowLongPtrW(about, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, "the About window stays on top");
  RECT outer{};
  GetWindowRect(about, &outer);
  std::printf("WINDOW %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
  return failures == 0 ? 0 : 1;
}

// A visible dialog box of the program's process, or null.
HWND dialogOf(HWND main) {
  struct Search {
    DWORD process;
    HWND found;
  } search{0, nullptr};
  GetWindowThreadProcessId(main, &search.process);
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // #32770 is the system's class for dialog boxes. Comparing the process keeps out dialogs
        // of other programs. TRUE goes on to the next window, FALSE ends the search at the first
        // match.
        if (process != s->process || !IsWindowVisible(window) || classOf(window) != L"#32770") return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Page 1's Browse... (page 1 must be shown): the file dialog belongs to the main window, which
// takes no click while it is open, and is usable again once it is cancelled.
int browse() {
  HWND main = findMain();
  HWND button = main != nullptr ? visibleControl(main, L"Button", L"Browse...") : nullptr;
  check(button != nullptr, "Browse... found");
  if (button == nullptr) return 1;
  // Posted, not sent: a click that opens a modal dialog does not return until the dialog closes,
  // so sending it would block the driver here.
  PostMessageW(button, BM_CLICK, 0, 0);
  HWND dialog = nullptr;
  for (int waited = 0; waited < 100 && dialog == nullptr; ++waited) {
    Sleep(100);
    dialog = dialogOf(main);
  }
  check(dialog != nullptr, "the file dialog is shown");
  if (dialog == nullptr) return 1;
  check(GetWindow(dialog, GW_OWNER) == main, "the file dialog is owned by the main window");
  check(IsWindowEnabled(main) == FALSE, "the main window takes no click behind it");
  // The same command the dialog gets when its Cancel button is pressed.
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  bool back = false;
  for (int waited = 0; waited < 50 && !back; ++waited) {
    Sleep(100);
    // Both are awaited together, for up to 5 seconds, because the dialog goes and its owner is
    // enabled again in separate steps.
    back = dialogOf(main) == nullptr && IsWindowEnabled(main) != FALSE;
  }
  check(back, "cancelled, the dialog is gone and the main window usable");
  return failures == 0 ? 0 : 1;
}

int requestClose() {
  HWND main = findMain();
  check(main != nullptr, "window found");
  if (main == nullptr) return 1;
  // Only asks for the close and returns 0 without waiting; whether the program really ends is for
  // the caller to watch.
  PostMessageW(main, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Unbuffered, so lines already printed are not lost if the driver is stopped while it waits.
  setvbuf(stdout, nullptr, _IONBF, 0);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"check-start") return checkStart();
  // _wtoi gives 0 for text that is not a number, which selects tab 0. Without a number the command
  // falls through to the usage line.
  if (command == L"select-tab" && argc > 2) return selectTab(_wtoi(argv[2]));
  if (command == L"browse") return browse();
  if (command == L"about") return openAbout();
  if (command == L"close") return requestClose();
  std::printf("usage: smoke_driver check-start | select-tab <n> | browse | about | close\n");
  // 2 keeps a wrong command line apart from 1, a failed check.
  return 2;
}
