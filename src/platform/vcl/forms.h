// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Forms and the application object: the main thread's queue, the message loop, the handler for
// errors that escape an event handler.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/main_thread.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/menus.h"

namespace vcl {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

enum class TColor { clWhite, clBtnFace };
enum class TFormBorderStyle { bsSingle, bsDialog };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poScreenCenter, poMainFormCenter };

class TForm : public TControl {
 public:
  TForm(TComponent* owner, std::string name);

  Property<std::string> Caption;
  Property<TColor> Color{TColor::clBtnFace};
  Property<TFormBorderStyle> BorderStyle{TFormBorderStyle::bsSingle};
  Property<TFormStyle> FormStyle{TFormStyle::fsNormal};
  Property<TPosition> Position{TPosition::poScreenCenter};
  Property<bool> BorderIconMaximize{false};
  Property<std::string> FontName{"Tahoma"};
  Property<int> FontHeight{11};
  // Width and Height are the outer size; the client size is for forms sized by their content.
  Property<int> ClientWidth;
  Property<int> ClientHeight;
  // Counts requests to bring the shown form to the front.
  Property<unsigned> FrontRequests{0};
  // True while the form is the desktop's active window, the one the user works in; the view keeps
  // it up to date.
  Property<bool> Active{false};
  TMainMenu* Menu = nullptr;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TCloseEvent OnClose;

  // Shows the form: OnShow runs before it becomes visible; a shown form comes to the front.
  void Show();
  // A close request: OnClose decides; unless it answers caNone the form hides, and the main
  // form's close ends the message loop.
  void Close();
  // Runs OnCreate; the form's owner calls it once all its components exist.
  void create();
};

// The main thread's queue and the program's message loop.
class TApplication : public platform::MainThread {
 public:
  TApplication(platform::DialogService& dialogs, platform::EventLoop* loop);
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  std::string Title = "Sektoro";
  bool MainFormOnTaskBar = false;
  TForm* MainForm = nullptr;

  void Initialize() {}
  // Runs the message loop until the main form closes or Terminate() is called.
  void Run();
  void Terminate();
  [[nodiscard]] bool Terminated() const { return terminated_; }

  // From any thread: run work on the main thread later, in the order posted.
  void post(std::function<void()> work) override;
  // From any thread: run work on the main thread and wait until it has run (at once when called
  // on the main thread).
  void send(const std::function<void()>& work) override;
  // Main thread: run the work queued so far, each item through the error handler.
  void ProcessMessages();
  // Main thread: keep running queued work until done() holds (used to wind workers down).
  void waitUntil(const std::function<bool()>& done);
  [[nodiscard]] bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // The error's text in a message box captioned with the title, then the program goes on.
  void HandleException(const std::exception& error);
  platform::MsgResult MessageBox(const std::string& text, const std::string& caption, platform::MsgButtons buttons,
                                 platform::MsgIcon icon);
  [[nodiscard]] platform::DialogService& dialogs() const { return dialogs_; }

  // Set by the platform: gives a worker thread its priority (0 normal, above 0 higher).
  std::function<void(int)> applyThreadPriority;

 private:
  platform::DialogService& dialogs_;
  platform::EventLoop* loop_;
  std::thread::id mainThread_;
  bool terminated_ = false;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> queue_;
};

// The one application object of the program; set by whoever builds the program (or a test).
extern TApplication* Application;

}  // namespace vcl
