// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: shutting the machine down.
namespace platform {

class Power {
 public:
  virtual ~Power() = default;
  // Gets the right to shut down and orders an immediate forced power-off (planned, operating
  // system, upgrade). No result is looked at.
  virtual void shutdown() = 0;
};

}  // namespace platform
