// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/control_widgets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/qt/combo_box_view.h"
#include "platform/qt/tab_strip.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/view_binding.h"

namespace qtview {

// Builds a Qt widget for a model control and ties the two together. makeControlWidget sends the
// control through a visitor to the maker for its kind. A maker here copies the model's state into
// the new widget, registers the same lambda in the WatchList for later changes, and calls
// bindPlacement and, except for pictures, bindEnabled. User actions go the other way, from Qt
// signals into the model. The lambdas hold references to the model and bare widget pointers, so
// both must stay alive as long as the watches can fire.
std::function<void()> bindPlacement(vcl::TControl& control, QWidget* widget, WatchList& watches,
                                    const std::function<int()>& width, vcl::TControl* within) {
  // width is copied into the lambda, because the caller's function may be a temporary that is gone
  // when the placing runs again.
  auto place = [&control, widget, width, within]() {
    int left = control.Left;
    int top = control.Top;
    if (within != nullptr) {
      // Both rectangles come from boundsOnForm, so their difference is the offset inside the
      // holder: a control at left 120 in a holder at left 100 is placed at 20.
      const vcl::Rect own = vcl::boundsOnForm(control);
      const vcl::Rect holder = vcl::boundsOnForm(*within);
      left = own.left - holder.left;
      top = own.top - holder.top;
    }
    widget->setGeometry(left, top, width ? width() : control.Width.get(), control.Height);
  };
  auto show = [&control, widget]() { widget->setVisible(control.Visible); };
  place();
  show();
  for (vcl::Property<int>* p : {&control.Left, &control.Top, &control.Width, &control.Height}) watches.watch(*p, place);
  if (within != nullptr) {
    // The holder's size has no part in the offset, so only its Left and Top are watched.
    for (vcl::Property<int>* p : {&within->Left, &within->Top}) watches.watch(*p, place);
  }
  watches.watch(control.Visible, show);
  return place;
}

void bindEnabled(vcl::TControl& control, QWidget* widget, WatchList& watches) {
  auto enable = [&control, widget]() { widget->setEnabled(control.Enabled); };
  enable();
  watches.watch(control.Enabled, enable);
}

namespace {

// A caption: one line of text, transparent over whatever lies behind it.
QWidget* makeStaticText(vcl::TStaticText& model, QWidget* parent, WatchList& watches) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  auto text = [&model, label]() { label->setText(qs(model.Caption)); };
  // Must come before bindPlacement, which places the label at once and may measure its width from
  // this text.
  text();
  watches.watch(model.Caption, text);
  // A caption that sizes itself to its text takes the text's width; a fixed one keeps its own.
  const auto place = bindPlacement(model, label, watches, [&model, label]() {
    return model.AutoSize ? label->sizeHint().width() : model.Width.get();
  });
  // The width function reads the caption's text and AutoSize, which bindPlacement does not watch,
  // so the placing is registered for both here.
  watches.watch(model.Caption, place);
  watches.watch(model.AutoSize, place);
  bindEnabled(model, label, watches);
  return label;
}

// A frame: a labelled rectangle, stacked behind the controls inside it by the form. Its title sits
// on the top line over the form's own colour, and the rectangle is not filled, so the form's
// background shows inside.
QWidget* makeFrame(vcl::TRadioGroup& model, QWidget* parent, WatchList& watches) {
  auto* box = new QGroupBox(parent);
  box->setStyleSheet(
      QStringLiteral("QGroupBox { border: 1px solid #dcdcdc; margin-top: 6px; }"
                     "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px 2px; background-color: "
                     "palette(window); }"));
  auto title = [&model, box]() { box->setTitle(qs(model.Caption)); };
  title();
  watches.watch(model.Caption, title);
  bindPlacement(model, box, watches);
  bindEnabled(model, box, watches);
  return box;
}

// A file field: the program writes it; the user may read and select, not type.
QWidget* makeEdit(vcl::TEdit& model, QWidget* parent, WatchList& watches) {
  auto* edit = new QLineEdit(parent);
  auto text = [&model, edit]() {
    // When the model takes over what the user has just typed, the texts are already equal.
    // Returning here keeps the cursor where the user is typing; going on would send it to the
    // start after each key.
    if (edit->text() == qs(model.Text)) return;
    const QSignalBlocker quiet(edit);
    edit->setText(qs(model.Text));
    edit->setCursorPosition(0);  // the start of a long path, as the model's own control shows it
  };
  auto readOnly = [&model, edit]() { edit->setReadOnly(model.ReadOnly); };
  text();
  readOnly();
  watches.watch(model.Text, text);
  watches.watch(model.ReadOnly, readOnly);
  // textEdited comes from the user's edits and not from setText, so text() cannot set this off
  // again. The closing text() puts the model's text back where it differs from what was typed, as
  // it does when ReadOnly refused the edit.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [&model, text](const QString& typed) {
    if (!model.ReadOnly) model.Text = typed.toStdString();
    text();
  });
  bindPlacement(model, edit, watches);
  bindEnabled(model, edit, watches);
  return edit;
}

QWidget* makeButton(vcl::TButton& model, QWidget* parent, WatchList& watches) {
  auto* button = new QPushButton(parent);
  auto caption = [&model, button]() { button->setText(qs(model.Caption)); };
  caption();
  watches.watch(model.Caption, caption);
  // The button is also the connection's context, so the connection ends with it.
  QObject::connect(button, &QPushButton::clicked, button, [&model]() { model.Click(); });
  bindPlacement(model, button, watches);
  bindEnabled(model, button, watches);
  return button;
}

QWidget* makeCheckBox(vcl::TCheckBox& model, QWidget* parent, WatchList& watches) {
  auto* box = new QCheckBox(parent);
  auto caption = [&model, box]() { box->setText(qs(model.Caption)); };
  auto checked = [&model, box]() {
    // setChecked emits toggled when the state changes. Blocked here, a change that began in the
    // model is not written back to it as if the user had clicked.
    const QSignalBlocker quiet(box);
    box->setChecked(model.Checked);
  };
  caption();
  checked();
  watches.watch(model.Caption, caption);
  watches.watch(model.Checked, checked);
  QObject::connect(box, &QCheckBox::toggled, box, [&model](bool on) { model.Checked = on; });
  bindPlacement(model, box, watches);
  bindEnabled(model, box, watches);
  return box;
}

QWidget* makeProgressBar(vcl::TProgressBar& model, QWidget* parent, WatchList& watches) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  auto follow = [&model, bar]() {
    if (model.Style == vcl::TProgressBarStyle::pbstMarquee) {
      bar->setRange(0, 0);  // Qt's busy indicator
      return;
    }
    // The range must be set before the value, since QProgressBar ignores a value outside its
    // range. If Max goes from 100 to 200 with Position at 150, setting the value first would leave
    // the bar where it was. This also ends the busy range after a marquee.
    bar->setRange(model.Min, model.Max);
    bar->setValue(model.Position);
  };
  follow();
  for (vcl::Property<int>* p : {&model.Min, &model.Max, &model.Position}) watches.watch(*p, follow);
  watches.watch(model.Style, follow);
  bindPlacement(model, bar, watches);
  bindEnabled(model, bar, watches);
  return bar;
}

// A picture named by its resource: ":/" followed by the name.
QWidget* makeImage(vcl::TImage& model, QWidget* parent, WatchList& watches) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto picture = [&model, label]() {
    // An empty name gives a null pixmap, which clears the label instead of trying to load the bare
    // prefix. A name such as "logo" is loaded from ":/logo".
    label->setPixmap(model.Picture.get().empty() ? QPixmap() : QPixmap(QStringLiteral(":/") + qs(model.Picture)));
  };
  picture();
  watches.watch(model.Picture, picture);
  bindPlacement(model, label, watches);
  return label;
}

}  // namespace

QWidget* makeControlWidget(vcl::TControl& control, QWidget* parent, WatchList& watches) {
  // One visit per kind: a kind without a widget here fails to compile.
  class Maker final : public vcl::ComponentVisitor {
   public:
    Maker(QWidget* parent, WatchList& watches) : parent_(parent), watches_(watches) {}
    QWidget* made = nullptr;
    void visit(vcl::TTabControl& c) override { made = makeTabStrip(c, parent_, watches_); }
    void visit(vcl::TRadioGroup& c) override { made = makeFrame(c, parent_, watches_); }
    void visit(vcl::TStaticText& c) override { made = makeStaticText(c, parent_, watches_); }
    void visit(vcl::TEdit& c) override { made = makeEdit(c, parent_, watches_); }
    void visit(vcl::TButton& c) override { made = makeButton(c, parent_, watches_); }
    void visit(vcl::TCheckBox& c) override { made = makeCheckBox(c, parent_, watches_); }
    void visit(vcl::TComboBox& c) override { made = makeComboBox(c, parent_, watches_); }
    void visit(vcl::TProgressBar& c) override { made = makeProgressBar(c, parent_, watches_); }
    void visit(vcl::TImage& c) override { made = makeImage(c, parent_, watches_); }
    void visit(vcl::TTimer&) override {}  // no widget: the form runs its timers
    // Leaves made null, as the timer's visit does, so the caller gets no widget.
    void visitOther(vcl::TComponent&) override {}

   private:
    QWidget* parent_;
    WatchList& watches_;
  } maker(parent, watches);
  // accept calls back the visit that matches the control's own type, and that visit leaves its
  // widget in made.
  control.accept(maker);
  return maker.made;
}

}  // namespace qtview
