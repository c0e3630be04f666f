// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/image_measurer.h"

#include <utility>

namespace faqja1 {

// One worker thread measures images, taking requests from a single slot guarded by mutex_ and
// posting each result back to the main thread. What delivery_ points to is read and written there
// alone, so it needs no lock. Posted closures share its ownership, since they may run after the
// measurer is gone.
ImageMeasurer::ImageMeasurer(platform::DeviceIo& devices, platform::MainThread& mainThread)
    : devices_(devices), mainThread_(mainThread), thread_([this] { run(); }) {}

ImageMeasurer::~ImageMeasurer() {
  cancel();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ImageMeasurer::measure(const std::string& name, Done done) {
  delivery_->pending = true;
  delivery_->done = std::move(done);
  {
    const std::lock_guard lock(mutex_);
    // Replaces a request the worker has not taken yet, so that one is never measured.
    next_ = Request{++delivery_->ticket, name};
  }
  wake_.notify_one();
}

void ImageMeasurer::cancel() {
  // Turns away a result already posted: one measured under ticket 4 now meets 5.
  ++delivery_->ticket;
  delivery_->pending = false;
  delivery_->done = nullptr;
  const std::lock_guard lock(mutex_);
  next_.reset();
}

void ImageMeasurer::run() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
      if (stopping_) return;
      request = std::move(*next_);
      next_.reset();
    }
    // Runs without the lock, so measure() and cancel() need not wait for the reads.
    auto found = std::make_shared<imagefiles::ImageMeasure>(imagefiles::measureRestoreImage(devices_, request.name));
    mainThread_.post([delivery = delivery_, ticket = request.ticket, found] {
      if (delivery->ticket != ticket || !delivery->pending) {
        // Superseded: what it opened is let go here.
        if (found->opened) static_cast<void>(found->opened->close());
        return;
      }
      delivery->pending = false;
      // Emptied before the call, so done may start another measure without losing its new
      // callback.
      const Done done = std::exchange(delivery->done, nullptr);
      done(std::move(*found));
    });
  }
}

}  // namespace faqja1
