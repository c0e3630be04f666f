// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/worker/id_thread_component.h"

#include <stdexcept>

#include "platform/vcl/forms.h"

namespace worker {

namespace {

int priorityLevel(TThreadPriority priority) {
  return static_cast<int>(priority) - static_cast<int>(TThreadPriority::tpNormal);
}

}  // namespace

TIdThreadComponent::~TIdThreadComponent() {
  Stop();
  // The thread may be waiting for the main thread to run OnTerminate: keep serving it.
  if (active_ && vcl::Application != nullptr && vcl::Application->isMainThread()) {
    vcl::Application->waitUntil([this]() { return !active_; });
  }
  const std::lock_guard lock(mutex_);
  if (thread_.joinable()) thread_.join();
}

void TIdThreadComponent::Start() {
  const std::lock_guard lock(mutex_);
  if (active_) return;
  if (thread_.joinable()) thread_.join();
  if (OnStart) OnStart(this);
  stopRequested_ = false;
  active_ = true;
  thread_ = std::thread([this]() { execute(); });
}

void TIdThreadComponent::Stop() { stopRequested_ = true; }

void TIdThreadComponent::execute() {
  vcl::TApplication* app = vcl::Application;
  if (app != nullptr && app->applyThreadPriority) app->applyThreadPriority(priorityLevel(Priority));
  while (!stopRequested_) {
    try {
      if (OnRun) OnRun(this);
    } catch (const std::exception& error) {
      stopRequested_ = true;
      const std::string text = error.what();
      if (app != nullptr) app->send([app, text]() { app->HandleException(std::runtime_error(text)); });
    } catch (...) {
      // Whatever escapes OnRun ends the run and reaches the application's handler, never the
      // thread's end (which would take the whole program down).
      stopRequested_ = true;
      if (app != nullptr) app->send([app]() { app->HandleException(std::runtime_error("Unknown error.")); });
    }
    if (!OnRun) stopRequested_ = true;  // nothing to run: end at once rather than spin
  }
  const auto end = [this]() {
    // OnEnded follows even an OnTerminate that throws (its error goes to the application's handler).
    struct Ended {
      TIdThreadComponent& worker;
      ~Ended() {
        if (worker.OnEnded) worker.OnEnded(&worker);
      }
    } ended{*this};
    if (OnTerminate) OnTerminate(this);
  };
  if (app != nullptr) {
    app->send(end);
  } else {
    end();
  }
  active_ = false;
  if (app != nullptr) app->post([]() {});  // wakes a main thread waiting for this worker's end
}

}  // namespace worker
