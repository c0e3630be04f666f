// SPDX-License-Identifier: GPL-3.0-or-later
// What a burn asks of the data writer, and the ISO files it refuses before the recorder is taken.
#include "platform/win32/burn_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace wintest {
namespace {

// Checks the exact set of properties burnSettings() lists, and which image sizes isoSizeRefusal()
// turns down.
TEST(BurnSettings, UnderrunProtectionStaysOnAndThePostgapIsTheServices) {
  std::map<std::wstring, bool> set;
  for (const win32::WriterSetting& setting : win32::burnSettings()) set[setting.property] = setting.value;
  EXPECT_EQ(set, (std::map<std::wstring, bool>{{L"DisableConsumerDvdCompatibilityMode", true},
                                               {L"ForceMediaToBeClosed", true},
                                               {L"ForceOverwrite", true}}));
  EXPECT_EQ(set.count(L"BufferUnderrunFreeDisabled"), 0u);
  EXPECT_EQ(set.count(L"PostgapAlreadyInImage"), 0u);
}

TEST(BurnSettings, AnIsoOfPartSectorsIsRefused) {
  // A size is refused when it leaves a remainder over 2048: 2049 leaves 1, while 0 leaves none and
  // passes. The last two rows lie above 32 bits: 4294967297 leaves 1, and 2295104 sectors make
  // 4700372992 bytes exactly.
  const struct {
    std::uint64_t bytes;
    bool refused;
  } cases[] = {{0, false},
               {2048, false},
               {2047, true},
               {2049, true},
               {(std::uint64_t{1} << 32) + 1, true},
               {std::uint64_t{2048} * 2295104, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto refusal = win32::isoSizeRefusal(c.bytes);
    EXPECT_EQ(refusal.has_value(), c.refused);
    if (refusal) {
      // The refusal must quote the exact size, such as "2047 bytes".
      EXPECT_NE(refusal->find(std::to_string(c.bytes) + " bytes"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace wintest
