// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/com_error_text.h"

#include <array>
#include <memory>
#include <utility>

#include "platform/win32/system_message.h"
#include "platform/win32/text.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// Turns an HRESULT into readable text by asking three sources in turn and taking the first that is
// not empty. Text from the service's module is formatted into a buffer that Windows allocates,
// copied into a string and then freed through this deleter. The last source is a constant table
// searched by exact code, so it works without any module loaded.
struct LocalFreeDeleter {
  void operator()(wchar_t* text) const { LocalFree(text); }
};

// Lets a unique_ptr hold the module handle, so each return path after the load frees it;
// unique_ptr skips the deleter for a null handle.
struct ModuleDeleter {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};

// The message table of imapi2.dll, loaded as data only: none of its code runs.
std::string imapiModuleMessage(std::uint32_t code) {
  // HMODULE is itself a pointer type, so its pointee is named here to make the unique_ptr store
  // exactly an HMODULE. The module must stay loaded until FormatMessageW has read its table.
  const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter> module(
      LoadLibraryExW(L"imapi2.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  // A system where the module cannot be loaded gives an empty text, which sends comErrorText on to
  // its next source.
  if (!module) return {};
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call writes the address of a new buffer into the
  // argument, hence the cast of a pointer to a pointer and the size of 0.
  // FORMAT_MESSAGE_IGNORE_INSERTS is needed because no arguments are passed: a placeholder such as
  // %1 stays in the text as it is.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                     module.get(), code, userDefaultLanguage(), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Ownership is taken before the result is checked, so the buffer is freed on the early return
  // and also if making the string throws.
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
  if (length == 0 || buffer == nullptr) return {};
  return narrow(std::wstring(buffer, length));
}

// The documented failures of the recorder, the data writer and the erase, in our own words.
constexpr std::array<std::pair<std::uint32_t, const char*>, 45> kImapiTexts{{
    {0xC0AA0002, "The request was cancelled."},
    {0xC0AA0003, "A recorder must be chosen before this operation."},
    {0xC0AA0007, "The data on the disc does not match what was written: the burn could not be verified."},
    {0xC0AA0201, "The drive does not report the requested mode page."},
    {0xC0AA0202, "There is no disc in the drive."},
    {0xC0AA0203, "The disc is not compatible with the drive, or of an unknown kind."},
    {0xC0AA0204, "The disc is in the drive upside down."},
    {0xC0AA0205, "The drive is getting ready. Try again in a moment."},
    {0xC0AA0206, "The disc is being formatted. Wait until the format has finished."},
    {0xC0AA0207, "The drive is busy with a long operation, such as finishing a write."},
    {0xC0AA0208, "The drive does not support the combination of settings it was given."},
    {0xC0AA0209, "The disc is write-protected."},
    {0xC0AA020A, "The drive does not have a feature this operation needs."},
    {0xC0AA020B, "A feature this operation needs is not available with the disc in the drive."},
    {0xC0AA020C, "The drive does not report its configuration."},
    {0xC0AA020D, "The drive did not answer in time. It may need to be reset."},
    {0xC0AA020E, "The DVD structure is missing: the drive and the disc may not go together."},
    {0xC0AA020F, "The disc's speed does not suit the drive."},
    {0xC0AA0210, "Another program has taken the drive for itself."},
    {0xC0AA0211, "The client name is not valid."},
    {0xC0AA0212, "The disc is not formatted."},
    {0xC0AA02FF, "The drive gave an invalid answer to a command."},
    {0xC0AA0300,
     "The drive did not receive data quickly enough to go on writing. Copy the image to this computer or "
     "write more slowly."},
    {0xC0AA0301, "The drive gave an unexpected answer to a command."},
    {0xC0AA0400, "A write is already in progress."},
    {0xC0AA0401, "No write is in progress."},
    {0xC0AA0402, "The disc is in a state that does not allow this write: it may be closed or damaged."},
    {0xC0AA0403, "The image cannot be read as a stream for writing."},
    {0xC0AA0404, "The image is too large for the disc in the drive."},
    {0xC0AA0405, "The disc is not blank: overwriting it has not been allowed."},
    {0xC0AA0406, "This kind of disc cannot be written by the data writer."},
    {0xC0AA0407, "The drive does not support what the data writer needs."},
    {0xC0AA0408, "The client name is not valid."},
    {0x80AA0900, "Another program is using the drive."},
    {0x80AA0901, "Only one recorder can be erased at a time."},
    {0x80AA0902, "The drive reported too little information about the disc."},
    {0x80AA0903, "The drive reported too little information about its capabilities."},
    {0x80AA0904, "The disc in the drive cannot be erased."},
    {0x80AA0905, "The drive refused the erase command."},
    {0x80AA0906, "The erase took longer than an hour and was given up."},
    {0x80AA0907, "The drive gave an unexpected answer during the erase."},
    {0x80AA0908, "The drive did not spin the disc up for the erase."},
    {0xC0AA0909, "This kind of disc cannot be erased."},
    {0xC0AA090A, "The drive does not support erasing."},
    {0xC0AA090B, "The client name given for the erase is not valid."},
}};

}  // namespace

// A linear search over the whole code, severity bits included: 0xC0AA0202 finds the text about the
// missing disc, while 0x80AA0202 finds nothing.
std::string documentedImapiText(std::uint32_t code) {
  for (const auto& [known, text] : kImapiTexts) {
    if (known == code) return text;
  }
  return {};
}

// The order decides which wording the user sees: the kept English text is used only when neither
// the module nor the system has a message. For example, 0xC0AA0404 with both of those empty gives
// the text about an image too large for the disc.
std::string comErrorText(std::uint32_t code) {
  std::string text = imapiModuleMessage(code);
  if (text.empty()) text = systemMessage(code);
  if (text.empty()) text = documentedImapiText(code);
  return text;
}

}  // namespace win32
