#pragma once
// Blanks the disc of a libburn drive: fast (its headers only) unless a full erase is asked.
#include "platform/linux/libburn_library.h"
#include "platform/linux/libburn_recorder.h"
#include "platform/recording.h"

namespace linuxplatform {

class LibburnEraser : public platform::DiscEraser {
 public:
  explicit LibburnEraser(LibburnLibrary& library) : library_(library) {}

  platform::ServiceStatus setRecorder(platform::DiscRecorder& recorder) override;
  platform::ServiceStatus setClientName(const std::string& clientName) override;
  platform::ServiceStatus setFullErase(bool value) override;
  platform::ServiceStatus eraseMedia() override;

 private:
  LibburnLibrary& library_;
  LibburnRecorder* recorder_ = nullptr;
  bool fullErase_ = false;
};

}  // namespace linuxplatform
