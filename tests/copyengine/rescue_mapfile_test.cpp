// SPDX-License-Identifier: GPL-3.0-or-later
// The map as GNU ddrescue's mapfile: what ddrescue's manual shows reads as it says, what is written
// reads back the same, and what is no mapfile is refused with the line and the reason.
#include "copyengine/rescue_mapfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using copyengine::AreaStatus;
using copyengine::RescueArea;
using copyengine::RescueMap;

TEST(RescueMapfileTest, TheManualsExampleReadsAsItSaysAndWritesBackTheSame) {
  const std::string example =
      "# Mapfile. Created by GNU ddrescue version 1.27\n"
      "# Command line: ddrescue -d -c18 /dev/fd0 fdimage mapfile\n"
      "# current_pos  current_status  current_pass\n"
      "0x00120000     ?               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x00117000  +\n"
      "0x00117000  0x00000200  -\n"
      "0x00117200  0x00001000  /\n"
      "0x00118200  0x00007E00  *\n"
      "0x00120000  0x00048000  ?   # a comment after white space\n";
  const copyengine::ParsedMapfile parsed = copyengine::parseMapfile(example);
  // A refused text leaves the map empty and the reason in refusal, so the test must stop here
  // before the map is dereferenced.
  ASSERT_TRUE(parsed.map) << parsed.refusal;
  const RescueMap& map = *parsed.map;
  EXPECT_EQ(map.currentPos, 0x120000U);
  EXPECT_EQ(map.phase, copyengine::RescuePhase::Copying);
  EXPECT_EQ(map.pass, 1);
  EXPECT_EQ(map.areas(), (std::vector<RescueArea>{{0, 0x117000, AreaStatus::Finished},
                                                  {0x117000, 0x200, AreaStatus::BadSector},
                                                  {0x117200, 0x1000, AreaStatus::NonScraped},
                                                  {0x118200, 0x7E00, AreaStatus::NonTrimmed},
                                                  {0x120000, 0x48000, AreaStatus::NonTried}}));
  // The heading holds a line break on purpose: its second line must also come out as a comment, or
  // the parser would meet "line two" where it expects the status line.
  const copyengine::ParsedMapfile again = copyengine::parseMapfile(copyengine::mapfileText(map, "heading\nline two"));
  ASSERT_TRUE(again.map) << again.refusal;
  EXPECT_EQ(*again.map, map);
}

TEST(RescueMapfileTest, DecimalOctalOldStatusLinesAndALateFirstAreaRead) {
  // The status line has no pass, which then reads as 1. 01000 is octal for 512, so the first area
  // covers 512 to 1024. The second starts at 1024 with 0x200 = 512 bytes, touches it and has the
  // same status, which gives one area of 1024 bytes at 512.
  const copyengine::ParsedMapfile parsed = copyengine::parseMapfile("1024 -\n512 01000 +\n1024 0x200 +\n");
  ASSERT_TRUE(parsed.map) << parsed.refusal;
  EXPECT_EQ(parsed.map->pass, 1);
  EXPECT_EQ(parsed.map->phase, copyengine::RescuePhase::Retrying);
  // Before the first area nothing was tried; neighbours of one status are one area.
  EXPECT_EQ(parsed.map->areas(),
            (std::vector<RescueArea>{{0, 512, AreaStatus::NonTried}, {512, 1024, AreaStatus::Finished}}));
}

TEST(RescueMapfileTest, WhatIsNoMapfileIsRefusedWithItsLineAndReason) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Areas must follow each other without overlap or gap: after one that ends at 0x200, a start at
  // 0x100 overlaps and a start at 0x400 leaves a hole. Position plus size must also stay within a
  // signed 64-bit number, which 0x7FFFFFFFFFFFFFFF + 0x10 does not. 09 fails because the leading
  // zero makes it octal, where 9 is no digit.
  const std::vector<Case> cases = {
      {"", "no status line"},
      {"# only comments\n", "no status line"},
      {"0 ? 1 extra\n", "Line 1"},
      {"0 x 1\n", "status is none"},
      {"zz ? 1\n", "not a number"},
      {"0 ? 0\n", "pass"},
      {"0 ? 1\n0 0x200 +\n0x100 0x200 -\n", "overlaps"},
      {"0 ? 1\n0 0x200 +\n0x400 0x200 -\n", "does not begin where"},
      {"0 ? 1\n0 0x200 !\n", "Line 2"},
      {"0 ? 1\n0 0x200\n", "position, a size and a status"},
      {"0 ? 1\n0x7FFFFFFFFFFFFFFF 0x10 +\n", "largest position"},
      {"0 ? 1\n0 99999999999999999999 +\n", "not a number"},
      {"0 ? 1\n0 09 +\n", "not a number"},
  };
  for (const Case& c : cases) {
    const copyengine::ParsedMapfile parsed = copyengine::parseMapfile(c.text);
    EXPECT_FALSE(parsed.map) << c.text;
    // Only a fragment of the reason is compared, so the wording around it can change, but the line
    // number or the cause has to stay in the text.
    EXPECT_NE(parsed.refusal.find(c.says), std::string::npos) << c.text << " -> " << parsed.refusal;
  }
}

TEST(RescueMapTest, MarkingKeepsTheAreasContiguousAndMerged) {
  RescueMap map(4096);
  map.mark(512, 512, AreaStatus::BadSector);
  // This area begins at 1024, where the one before it ends, so the two become a single bad area of
  // 1024 bytes at 512.
  map.mark(1024, 512, AreaStatus::BadSector);
  map.mark(0, 512, AreaStatus::Finished);
  // 3584 + 4096 would end at 7680; only the 512 bytes up to 4096 are marked, and the map does not
  // grow.
  map.mark(3584, 4096, AreaStatus::Finished);  // clamped to the map
  EXPECT_EQ(map.areas(), (std::vector<RescueArea>{{0, 512, AreaStatus::Finished},
                                                  {512, 1024, AreaStatus::BadSector},
                                                  {1536, 2048, AreaStatus::NonTried},
                                                  {3584, 512, AreaStatus::Finished}}));
  // One mark across all four areas replaces them and leaves a single one, not four finished
  // neighbours.
  map.mark(0, 4096, AreaStatus::Finished);
  EXPECT_TRUE(map.complete());
  EXPECT_EQ(map.areas().size(), 1U);
}

}  // namespace
