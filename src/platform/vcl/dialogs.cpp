// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/dialogs.h"

#include "platform/vcl/forms.h"

namespace vcl {

namespace {

// Asks the application's dialog service for a name using the dialog's filter; without an answer,
// Execute returns false and FileName keeps its old value. Application must be set first.
bool take(const std::optional<std::string>& chosen, std::string& fileName) {
  if (!chosen) return false;
  fileName = *chosen;
  return true;
}

}  // namespace

bool TSaveDialog::Execute() { return take(Application->dialogs().saveFileName(Filter), FileName); }

bool TOpenDialog::Execute() { return take(Application->dialogs().openFileName(Filter), FileName); }

}  // namespace vcl
