// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/view_binding.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"

namespace vcl {

namespace {

// The form's controls in the order they were made, forms excluded.
std::vector<TControl*> controlsOf(const TForm& form) {
  std::vector<TControl*> controls;
  for (TComponent* component : form.Components()) {
    auto* control = dynamic_cast<TControl*>(component);
    if (control != nullptr && dynamic_cast<TForm*>(control) == nullptr) controls.push_back(control);
  }
  return controls;
}

// Sorts a control into paint layers and tells the Tab key which controls take focus.
class KindOf final : public ComponentVisitor {
 public:
  int layer = 2;  // 0 tab strip, 1 frame, 2 the rest
  bool focusable = false;
  void visit(TTabControl&) override {
    layer = 0;
    focusable = true;
  }
  void visit(TRadioGroup&) override { layer = 1; }
  void visit(TStaticText&) override {}
  void visit(TEdit&) override { focusable = true; }
  void visit(TButton&) override { focusable = true; }
  void visit(TCheckBox&) override { focusable = true; }
  void visit(TComboBox&) override { focusable = true; }
  void visit(TProgressBar&) override {}
  void visit(TImage&) override {}
  void visit(TTimer&) override {}
  void visitOther(TComponent&) override {}
};

// accept calls back the visit for the control's own type; an empty visit leaves layer 2 and no
// focus.
KindOf kindOf(TControl& control) {
  KindOf kind;
  control.accept(kind);
  return kind;
}

// On one line: the middles lie less than half a height apart.
bool sameLine(const Rect& a, const Rect& b) {
  // Both middles are doubled to stay in whole numbers, so the limit is the full smaller height.
  // Top 10 height 20 gives 40, top 18 height 16 gives 52: 12 is below 16, one line. At top 20 the
  // difference is 16, so no longer.
  return std::abs((2 * a.top + a.height) - (2 * b.top + b.height)) < std::min(a.height, b.height);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // Text of spaces alone has no first character to cut from and becomes empty.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A lone ":" is no label, which lets a clock's colon join the run of its digits.
bool isLabel(const std::string& caption) { return caption.size() > 1 && caption.back() == ':'; }

// The captions of a row that touch one another (a clock's "00", ":", "00") read as one text.
std::vector<TStaticText*> runOf(const TStaticText& text, const std::vector<TStaticText*>& captions) {
  const Rect own = boundsOnForm(text);
  std::vector<TStaticText*> run;
  for (TStaticText* other : captions) {
    const Rect r = boundsOnForm(*other);
    // The control must itself be in captions and be no label, or the search for it below finds
    // nothing to grow from. Both callers return early for labels.
    if (other->Visible == text.Visible && r.top == own.top && !isLabel(other->Caption)) run.push_back(other);
  }
  std::sort(run.begin(), run.end(),
            [](const TStaticText* a, const TStaticText* b) { return a->Left.get() < b->Left.get(); });
  // Grow from the control itself to neighbours no more than 2 pixels apart.
  const auto self = std::find(run.begin(), run.end(), &text);
  // first and last bound a half-open range. A caption ending at 24 takes in one starting at 26,
  // but not one at 27; overlapping captions join too.
  auto first = self;
  auto last = self + 1;
  while (first != run.begin() && boundsOnForm(**(first - 1)).right() + 2 >= boundsOnForm(**first).left) --first;
  while (last != run.end() && boundsOnForm(**(last - 1)).right() + 2 >= boundsOnForm(**last).left) ++last;
  return {first, last};
}

std::string figureName(const TStaticText& text, const TForm& form) {
  const std::vector<TStaticText*> captions = captionsOf(form);
  if (isLabel(text.Caption)) return text.Caption;
  std::string value;
  std::string named;
  for (const TStaticText* part : runOf(text, captions)) {
    value += part->Caption.get();
    // The first AccessibleName set in the run, from left to right, speaks for the whole run.
    if (named.empty()) named = part->AccessibleName;
  }
  if (!named.empty()) return named + " " + value;
  // The label: the nearest caption ending in ':' to the left, on the same line, of the same page.
  const Rect own = boundsOnForm(text);
  const TStaticText* label = nullptr;
  for (TStaticText* other : captions) {
    const Rect r = boundsOnForm(*other);
    // Visible has to match so that a shown figure does not take its label from a hidden caption at
    // the same place.
    if (other == &text || other->Visible != text.Visible || !isLabel(other->Caption) || r.left >= own.left ||
        !sameLine(r, own)) {
      continue;
    }
    if (label == nullptr || r.left > label->Left) label = other;
  }
  return label == nullptr ? value : label->Caption.get() + " " + value;
}

// The frame a field or selector sits in: of the frames made before it whose area holds its
// place, the last one (the frames of other pages lie at the same places, made earlier).
TRadioGroup* frameOf(const TControl& control, const TForm& form) {
  TRadioGroup* frame = nullptr;
  const Rect own = boundsOnForm(control);
  for (TControl* other : controlsOf(form)) {
    if (other == &control) break;
    auto* candidate = dynamic_cast<TRadioGroup*>(other);
    if (candidate == nullptr) continue;
    const Rect r = boundsOnForm(*candidate);
    // Only the control's top left corner counts. Left and top edges are inside and right and
    // bottom edges outside: a frame at left 10 with width 100 holds 10 to 109. A later match
    // replaces an earlier one.
    if (own.left >= r.left && own.top >= r.top && own.left < r.right() && own.top < r.bottom()) frame = candidate;
  }
  return frame;
}

std::string byFrame(const TControl& control, const char* what) {
  // A name set by the program replaces both the frame's caption and the word in what.
  if (!control.AccessibleName.get().empty()) return control.AccessibleName;
  const auto* form = dynamic_cast<const TForm*>(control.Owner());
  const TRadioGroup* frame = form != nullptr ? frameOf(control, *form) : nullptr;
  // Without a frame, or with an owner that is no form, the bare word is the name.
  return frame == nullptr ? std::string(what) : frame->Caption.get() + " " + what;
}

// The visit for the control's type leaves its result in name, which stays empty where nothing is
// written.
class NameOf final : public ComponentVisitor {
 public:
  std::string name;
  void visit(TTabControl& c) override {
    // With no valid tab selected, such as TabIndex -1, the name stays empty instead of indexing
    // outside Tabs.
    if (c.TabIndex >= 0 && c.TabIndex < static_cast<int>(c.Tabs.size())) {
      name = trimmed(c.Tabs[static_cast<std::size_t>(c.TabIndex.get())]);
    }
  }
  void visit(TRadioGroup& c) override { name = c.Caption; }
  void visit(TStaticText& c) override {
    const auto* form = dynamic_cast<const TForm*>(c.Owner());
    // A figure needs its form to find neighbouring captions and a label; without one it reads its
    // own caption.
    name = form != nullptr ? figureName(c, *form) : c.Caption.get();
  }
  void visit(TEdit& c) override { name = byFrame(c, "file"); }
  void visit(TButton& c) override { name = c.Caption; }
  void visit(TCheckBox& c) override { name = c.Caption; }
  void visit(TComboBox& c) override { name = byFrame(c, "drive"); }
  void visit(TProgressBar& c) override { name = c.AccessibleName.get().empty() ? "Progress" : c.AccessibleName.get(); }
  void visit(TImage& c) override {
    name = c.AccessibleName.get().empty() ? c.Picture.get() : c.AccessibleName.get();
    // Underscores become spaces in either source, so "hard_disk" is read as "hard disk".
    std::replace(name.begin(), name.end(), '_', ' ');
  }
  void visit(TTimer&) override {}
  void visitOther(TComponent& c) override { name = c.Name(); }
};

// Subscribes to what a name is made of, by the control's kind.
class NameSources final : public ComponentVisitor {
 public:
  // Both arguments are held by reference and must outlive this visitor.
  NameSources(Subscriptions& subscriptions, const std::function<void()>& whenChanged)
      : subscriptions_(subscriptions), whenChanged_(whenChanged) {}
  void visit(TTabControl& c) override { add(c.TabIndex); }
  void visit(TRadioGroup& c) override { add(c.Caption); }
  // A figure's name also draws on neighbouring captions; watching each caption with the same
  // callback covers those.
  void visit(TStaticText& c) override { add(c.Caption); }
  void visit(TEdit&) override {}
  void visit(TButton& c) override { add(c.Caption); }
  void visit(TCheckBox& c) override { add(c.Caption); }
  // The name comes from the frame's caption, watched when the frame is visited, or from
  // AccessibleName, which watchNames adds.
  void visit(TComboBox&) override {}
  void visit(TProgressBar&) override {}
  void visit(TImage& c) override { add(c.Picture); }
  void visit(TTimer&) override {}
  void visitOther(TComponent&) override {}

 private:
  template <class T>
  void add(Property<T>& property) {
    subscriptions_.add(property.watch(whenChanged_));
  }
  Subscriptions& subscriptions_;
  const std::function<void()>& whenChanged_;
};

}  // namespace

Rect boundsOnForm(const TControl& control) {
  Rect r{control.Left, control.Top, control.Width, control.Height};
  for (const TControl* parent = control.Parent; parent != nullptr; parent = parent->Parent) {
    // Each place is relative to the parent: left 8 inside a parent at left 4 gives 12.
    r.left += parent->Left;
    r.top += parent->Top;
  }
  return r;
}

bool shownOnForm(const TControl& control) {
  for (const TControl* c = &control; c != nullptr; c = c->Parent) {
    // One hidden parent hides the control, whatever its own Visible says.
    if (!c->Visible) return false;
  }
  return true;
}

std::vector<TControl*> paintOrder(const TForm& form) {
  std::vector<TControl*> controls = controlsOf(form);
  // The sort must be stable: controls of equal layer keep the order they were made in, which
  // decides who lies on top.
  std::stable_sort(controls.begin(), controls.end(),
                   [](TControl* a, TControl* b) { return kindOf(*a).layer < kindOf(*b).layer; });
  return controls;
}

std::vector<TControl*> tabOrder(const TForm& form) {
  std::vector<TControl*> controls;
  for (TControl* control : controlsOf(form)) {
    if (kindOf(*control).focusable) controls.push_back(control);
  }
  // Sorting by top first lets the loop below cut the rows in a single pass.
  std::stable_sort(controls.begin(), controls.end(),
                   [](TControl* a, TControl* b) { return boundsOnForm(*a).top < boundsOnForm(*b).top; });
  // Rows: a control lower than the middle of its row's first control starts the next row. A
  // control that holds others (the tab strip) is a row of its own: its tabs.
  std::vector<std::vector<TControl*>> rows;
  int rowLimit = 0;
  for (TControl* control : controls) {
    const Rect r = boundsOnForm(*control);
    const bool container = kindOf(*control).layer == 0;
    if (rows.empty() || r.top >= rowLimit) {
      rows.emplace_back();
      // The row's first control fixes the limit. At top 100 with height 20 it is 110: a control at
      // 108 joins the row, one at 110 starts the next. A tab strip's limit is one pixel below its
      // top, as half its height could draw controls on its page into its row.
      rowLimit = container ? r.top + 1 : r.top + r.height / 2;
    }
    rows.back().push_back(control);
    // Repeated for a tab strip that joined a row already begun, so that anything lower still
    // starts a new row.
    if (container) rowLimit = r.top + 1;
  }
  std::vector<TControl*> ordered;
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](TControl* a, TControl* b) { return boundsOnForm(*a).left < boundsOnForm(*b).left; });
    ordered.insert(ordered.end(), row.begin(), row.end());
  }
  return ordered;
}

std::vector<TControl*> focusChain(const TForm& form) {
  std::vector<TControl*> chain;
  for (TControl* control : tabOrder(form)) {
    bool enabled = true;
    // Enabled counts through the parents as Visible does: a disabled parent takes its children out
    // of the chain.
    for (const TControl* c = control; c != nullptr; c = c->Parent) enabled = enabled && c->Enabled;
    if (shownOnForm(*control) && enabled) chain.push_back(control);
  }
  return chain;
}

TRadioGroup* labellingFrame(const TControl& control) {
  const auto* form = dynamic_cast<const TForm*>(control.Owner());
  // Uses the same search as byFrame, so the related frame is the one whose caption appears in the
  // name.
  return form != nullptr ? frameOf(control, *form) : nullptr;
}

bool readWithPrevious(const TControl& control) {
  const auto* text = dynamic_cast<const TStaticText*>(&control);
  const auto* form = dynamic_cast<const TForm*>(control.Owner());
  // Labels must leave before runOf, which drops them from its candidates and could not find the
  // control itself.
  if (text == nullptr || form == nullptr || isLabel(text->Caption)) return false;
  const std::vector<TStaticText*> run = runOf(*text, captionsOf(*form));
  // For "00", ":" and "07" in one run this is false for the first and true for the other two.
  return !run.empty() && run.front() != text;
}

std::string accessibleName(const TControl& control) {
  NameOf name;
  const_cast<TControl&>(control).accept(name);  // NOLINT(cppcoreguidelines-pro-type-const-cast): visiting reads only
  return name.name;
}

void watchNames(const TForm& form, Subscriptions& subscriptions, const std::function<void()>& whenChanged) {
  NameSources sources(subscriptions, whenChanged);
  // The controls are listed once, so one made after this call is not watched until watchNames runs
  // again.
  for (TControl* control : controlsOf(form)) {
    control->accept(sources);
    // Visibility matters to names because runs and labels are matched among captions with equal
    // Visible.
    subscriptions.add(control->Visible.watch(whenChanged));
    subscriptions.add(control->AccessibleName.watch(whenChanged));
  }
}

std::vector<TStaticText*> captionsOf(const TForm& form) {
  std::vector<TStaticText*> captions;
  for (TControl* control : controlsOf(form)) {
    if (auto* caption = dynamic_cast<TStaticText*>(control)) captions.push_back(caption);
  }
  return captions;
}

std::vector<TTimer*> timersOf(const TForm& form) {
  std::vector<TTimer*> timers;
  for (TComponent* component : form.Components()) {
    if (auto* timer = dynamic_cast<TTimer*>(component)) timers.push_back(timer);
  }
  return timers;
}

std::vector<std::string> withAccessKeys(const std::vector<std::string>& captions) {
  std::string taken;
  // taken holds lower-case characters, so "F" and "f" count as the same key; only letters and
  // digits qualify.
  const auto free = [&taken](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 &&
           taken.find(static_cast<char>(std::tolower(static_cast<unsigned char>(c)))) == std::string::npos;
  };
  std::vector<std::string> marked;
  for (const std::string& caption : captions) {
    std::size_t key = std::string::npos;
    for (std::size_t i = 0; i < caption.size() && key == std::string::npos; ++i) {
      if ((i == 0 || caption[i - 1] == ' ') && free(caption[i])) key = i;
    }
    // Runs only when no word start was free. After "File" has taken f, "Format" finds o here and
    // becomes "F&ormat".
    for (std::size_t i = 0; i < caption.size() && key == std::string::npos; ++i) {
      if (free(caption[i])) key = i;
    }
    std::string text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
      // The marker goes before the key, while a '&' from the caption is doubled: "Save & Load"
      // becomes "&Save && Load". With no free character, key stays npos and no marker is added.
      if (i == key) text += '&';
      text += caption[i];
      if (caption[i] == '&') text += '&';
    }
    if (key != std::string::npos) taken += static_cast<char>(std::tolower(static_cast<unsigned char>(caption[key])));
    marked.push_back(text);
  }
  return marked;
}

Rect centredIn(const Rect& area, int width, int height) {
  // A window larger than area sticks out on both sides: width 140 in an area of width 100 at left
  // 0 gives left -20.
  return {area.left + (area.width - width) / 2, area.top + (area.height - height) / 2, width, height};
}

// An enabled timer with an interval of zero or less does not run.
bool timerRuns(const TTimer& timer) { return timer.Enabled && timer.Interval > 0; }

// Clamped independently of timerRuns, so a view gets a positive interval even for a timer that is
// not running.
int timerInterval(const TTimer& timer) { return std::max(1, timer.Interval.get()); }

}  // namespace vcl
