// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What both views (Qt, Win32) take from the model the same way, so they cannot disagree: the
// stacking of the controls, the Tab key's order, the names a screen reader reads, the menus'
// access keys, where a window is centred, and when a timer runs.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace vcl {

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  [[nodiscard]] int right() const { return left + width; }
  [[nodiscard]] int bottom() const { return top + height; }
  bool operator==(const Rect&) const = default;
};

// The control's place and size in its form's client area (its parents' places added).
Rect boundsOnForm(const TControl& control);
// Shown: the control and every parent up to the form are Visible.
bool shownOnForm(const TControl& control);

// The form's controls from the bottom of the stacking order to the top: the tab strip behind
// everything, the frames behind the controls inside them, the rest in the order they were made.
std::vector<TControl*> paintOrder(const TForm& form);

// The controls the Tab key visits (tab strip, fields, selectors, buttons, check boxes), in
// reading order: rows from top to bottom, left to right within a row. Controls of hidden pages
// are listed too; a view's Tab skips what is hidden or disabled at the time.
std::vector<TControl*> tabOrder(const TForm& form);
// tabOrder as the Tab key walks it now: only controls shown and enabled.
std::vector<TControl*> focusChain(const TForm& form);

// The name a screen reader reads for the control: a button's or check box's caption, a frame's
// caption, a selector or file field by its frame ("Source drive", "Destination file"), a figure
// with its label ("Total Sectors: 131072"), the selected tab, "Progress" for the progress bar.
// A control's AccessibleName, when set, leads instead of a label.
std::string accessibleName(const TControl& control);
// The frame whose caption names a field or selector (null when it sits in none): a view that can
// relate the two lets a screen reader name the control by the frame, as it names a labelled one.
TRadioGroup* labellingFrame(const TControl& control);
// A caption that only continues the text of the caption before it (a clock's ":" and "07"):
// that first caption reads the whole text, so a screen reader should not read this one again.
bool readWithPrevious(const TControl& control);

// Subscribes whenChanged to every change that can alter some control's accessibleName (captions,
// visibility, the selected tab, the names set by the program).
void watchNames(const TForm& form, Subscriptions& subscriptions, const std::function<void()>& whenChanged);

// The menu captions with one access key each, marked by '&' as both toolkits take it: the first
// letter of a word that no earlier sibling has taken, else the first free letter of the caption.
// A '&' of the caption itself is doubled so it shows.
std::vector<std::string> withAccessKeys(const std::vector<std::string>& captions);

// The place of a window of size width × height centred on area.
Rect centredIn(const Rect& area, int width, int height);

// The form's captions, in the order they were made.
std::vector<TStaticText*> captionsOf(const TForm& form);
// The form's timers, in the order they were made.
std::vector<TTimer*> timersOf(const TForm& form);
// Whether a view's timer for the model's timer runs, and at which interval (at least 1 ms).
bool timerRuns(const TTimer& timer);
int timerInterval(const TTimer& timer);

}  // namespace vcl
