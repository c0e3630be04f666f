// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Browse's measure of an image to restore, on a thread of its own: a compressed image's size lies
// in records spread over the file, and the window keeps answering while they are read. The latest
// request wins: a measure that was superseded or cancelled delivers nothing.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "imagefiles/save_name.h"
#include "platform/device_io.h"
#include "platform/main_thread.h"

namespace faqja1 {

class ImageMeasurer {
 public:
  using Done = std::function<void(imagefiles::ImageMeasure measure)>;

  ImageMeasurer(platform::DeviceIo& devices, platform::MainThread& mainThread);
  // Waits for a measure in progress (each is bounded); it delivers nothing.
  ~ImageMeasurer();
  ImageMeasurer(const ImageMeasurer&) = delete;
  ImageMeasurer& operator=(const ImageMeasurer&) = delete;

  // Main thread: measures the image of that name as a restore reads it; done runs on the main
  // thread with what was found, unless another measure or a cancel came first.
  void measure(const std::string& name, Done done);
  // Main thread: the measure in progress, if any, delivers nothing.
  void cancel();
  // Main thread: a measure was asked for and has not delivered yet.
  [[nodiscard]] bool measuring() const { return delivery_->pending; }

 private:
  struct Request {
    std::uint64_t ticket = 0;
    std::string name;
  };
  // The main thread's side, shared with the deliveries it has been posted: one that arrives
  // after a newer request, a cancel or the measurer's end does nothing.
  struct Delivery {
    std::uint64_t ticket = 0;
    bool pending = false;
    Done done;
  };

  void run();

  platform::DeviceIo& devices_;
  platform::MainThread& mainThread_;
  std::shared_ptr<Delivery> delivery_ = std::make_shared<Delivery>();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> next_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest exists
};

}  // namespace faqja1
