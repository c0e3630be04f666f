#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the About window's two pictures (ImageMagick) into src/platform/qt/resources/.
# They are committed; run this only to redraw them.
set -euo pipefail
cd "$(dirname "$0")/../src/platform/qt/resources"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
body=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# 256 x 256: a disc with one sector lit, on a soft blue field.
convert -size 256x256 radial-gradient:'#e8f1fb'-'#b9d3ee' \
  -fill '#2a5d9f' -stroke '#1b3f6e' -strokewidth 3 -draw 'circle 128,128 128,22' \
  -fill '#f5f8fc' -stroke none -draw 'path "M 128,128 L 128,30 A 98,98 0 0,1 197,59 Z"' \
  -fill none -stroke '#7fa7d6' -strokewidth 2 -draw 'circle 128,128 128,58' -draw 'circle 128,128 128,88' \
  -fill '#e8f1fb' -stroke '#1b3f6e' -strokewidth 3 -draw 'circle 128,128 128,110' \
  -strip PNG32:about_logo.png

# 332 x 117: the name and what it does.
convert -size 332x117 xc:'#f0f0f0' \
  -fill '#2a5d9f' -draw 'rectangle 0,96 332,100' \
  -font "$font" -pointsize 46 -fill '#1b3f6e' -annotate +14+62 'Sektoro' \
  -font "$body" -pointsize 14 -fill '#404040' -annotate +16+86 'Disks, partitions and discs, sector by sector' \
  -strip PNG32:about_banner.png
identify about_logo.png about_banner.png
