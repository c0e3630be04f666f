// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/forms.h"

#include <chrono>
#include <future>

namespace vcl {

// Runs the forms' show and close events and the main thread's work queue. Any thread adds work
// with post or send; the main thread takes it out in ProcessMessages, called directly or through
// waitUntil, and runs it through dispatch, which hands errors to HandleException. The mutex guards
// the queue and is not held while work runs.
TApplication* Application = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

TForm::TForm(TComponent* owner, std::string name) : TControl(owner, std::move(name)) { Visible = false; }

void TForm::create() {
  if (OnCreate) dispatch([this]() { OnCreate(this); });
}

void TForm::Show() {
  if (Visible) {
    // Setting Visible to true again would notify no one; a changed count reaches the watchers on
    // every request.
    FrontRequests = FrontRequests + 1u;
    return;
  }
  // dispatch catches an error from OnShow, so the form becomes visible even then.
  if (OnShow) dispatch([this]() { OnShow(this); });
  Visible = true;
}

void TForm::Close() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) {
    // Stays true when OnClose throws, because dispatch catches the error before the flag is
    // cleared; the form then stays open.
    bool failed = true;
    dispatch([&]() {
      OnClose(this, action);
      failed = false;
    });
    if (failed) return;
  }
  // The other actions, caFree and caMinimize included, all just hide the form.
  if (action == TCloseAction::caNone) return;
  Visible = false;
  if (Application != nullptr && Application->MainForm == this) Application->Terminate();
}

TApplication::TApplication(platform::DialogService& dialogs, platform::EventLoop* loop)
    : dialogs_(dialogs), loop_(loop), mainThread_(std::this_thread::get_id()) {}

TApplication::~TApplication() = default;

void TApplication::Run() {
  // A Terminate that came before Run keeps the loop from starting.
  if (loop_ != nullptr && !terminated_) loop_->run();
}

void TApplication::Terminate() {
  terminated_ = true;
  if (loop_ != nullptr) loop_->quit();
}

void TApplication::post(std::function<void()> work) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  // This wakes a main thread waiting in waitUntil; the loop's wake is for one inside the message
  // loop.
  queued_.notify_all();
  if (loop_ != nullptr) loop_->wake();
}

void TApplication::send(const std::function<void()>& work) {
  // Queuing here would deadlock, as the main thread would wait for work only it can run. Errors
  // from work go straight to the caller on this path.
  if (isMainThread()) {
    work();
    return;
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  post([&work, &done]() {
    // Whatever happens in work, the waiting thread must be released.
    struct Release {
      std::promise<void>& promise;
      ~Release() { promise.set_value(); }
    } release{done};
    dispatch(work);
  });
  finished.wait();
}

void TApplication::ProcessMessages() {
  // One item at a time without the lock: an item may post, send or show a modal box that runs
  // this again.
  for (;;) {
    std::function<void()> work;
    {
      const std::lock_guard lock(mutex_);
      // Work posted by a running item is also run before this returns.
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    dispatch(work);
  }
}

void TApplication::waitUntil(const std::function<bool()>& done) {
  using namespace std::chrono_literals;
  for (;;) {
    ProcessMessages();
    if (done()) return;
    std::unique_lock lock(mutex_);
    // done() may come true without anything being posted, so it is checked again after 5 ms at the
    // latest, unless queued work takes longer.
    queued_.wait_for(lock, 5ms, [this]() { return !queue_.empty(); });
  }
}

void TApplication::HandleException(const std::exception& error) {
  dialogs_.messageBox(error.what(), Title, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

platform::MsgResult TApplication::MessageBox(const std::string& text, const std::string& caption,
                                             platform::MsgButtons buttons, platform::MsgIcon icon) {
  return dialogs_.messageBox(text, caption, buttons, icon);
}

}  // namespace vcl
