#pragma once
// The libburn library of the process: initialised by the constructor, shut down by the
// destructor. libburn keeps one global drive table, so one object of this kind serves the whole
// process; every libburn call is made under its lock.
#include <mutex>
#include <string>

namespace linuxplatform {

class LibburnLibrary {
 public:
  LibburnLibrary();
  ~LibburnLibrary();
  LibburnLibrary(const LibburnLibrary&) = delete;
  LibburnLibrary& operator=(const LibburnLibrary&) = delete;

  // False when libburn could not start; every operation then fails with initFailure().
  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] static std::string initFailure();

  // Held around every libburn call.
  std::mutex& lock() { return mutex_; }

  // Caller holds the lock. Drops the messages queued so far, so that failureText() speaks only of
  // what follows.
  void dropMessages();
  // Caller holds the lock. The texts of the failure messages queued since dropMessages(), one a
  // line; fallback when libburn left none.
  std::string failureText(const std::string& fallback);

 private:
  bool ready_ = false;
  std::mutex mutex_;
};

}  // namespace linuxplatform
