// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/combo_box_view.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyle>

#include "platform/qt/control_widgets.h"
#include "platform/vcl/view_binding.h"

namespace qtview {

namespace {

class SelectorBox : public QComboBox {
 public:
  SelectorBox(vcl::TComboBox& model, QWidget* parent) : QComboBox(parent), model_(model) {
    // The model's text shows as plain text even when it is no row: Qt would grey a placeholder.
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      colours.setColor(group, QPalette::PlaceholderText, colours.color(group, QPalette::ButtonText));
    }
    setPalette(colours);
    connect(this, &QComboBox::activated, this, [this](int index) {
      model_.userPick(index);
      sync();
    });
  }

  // Shows the model's rows and text. A text that is no row (a placeholder) shows as the
  // placeholder of a list without a text field.
  void sync() {
    const QSignalBlocker quiet(this);
    QStringList rows;
    for (const std::string& item : model_.Items.all()) rows.append(qs(item));
    QStringList shown;
    for (int i = 0; i < count(); ++i) shown.append(itemText(i));
    if (rows != shown) {
      clear();
      addItems(rows);
      // The open list is wide enough for its longest row, however narrow the selector.
      view()->setMinimumWidth(view()->sizeHintForColumn(0) + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    }
    const QString text = qs(model_.Text);
    const int index = model_.shownRow();
    if (isEditable()) {
      if (currentIndex() != index) {
        setCurrentIndex(index);  // puts the row's text in the field, the cursor at its end
        lineEdit()->setCursorPosition(0);
      }
      if (lineEdit()->text() != text) {
        lineEdit()->setText(text);
        lineEdit()->setCursorPosition(0);  // the start of a long row, as the model's own control shows
      }
    } else {
      setPlaceholderText(index < 0 ? text : QString());
      if (currentIndex() != index) setCurrentIndex(index);
    }
    // The list selects the shown row also while it is closed: a screen reader reads the rows and
    // which of them is the current one from the list.
    if (QItemSelectionModel* selection = view()->selectionModel()) {
      const QModelIndex current = model()->index(index, modelColumn());
      if (!current.isValid()) {
        selection->clear();
      } else if (!selection->isSelected(current)) {
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
      }
    }
  }

  // A drop-down takes typing in a text field; a drop-down list only takes a picked row.
  void applyStyle() {
    const bool editable = model_.Style == vcl::TComboBoxStyle::csDropDown;
    if (isEditable() != editable) {
      setEditable(editable);
      if (editable) {
        // Rows come from the model only: Enter neither adds a row nor picks one.
        setInsertPolicy(QComboBox::NoInsert);
        setDuplicatesEnabled(true);
        setCompleter(nullptr);
        lineEdit()->installEventFilter(this);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
          if (text != qs(model_.Text)) model_.userEdit(text.toStdString());
          sync();
        });
      }
    }
    sync();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (typed(event)) return;
    QComboBox::keyPressEvent(event);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress && typed(static_cast<QKeyEvent*>(event))) {
      return true;
    }
    return QComboBox::eventFilter(watched, event);
  }

 private:
  // A typed character takes the model's route (its key handler first); true when the event is
  // done with, false when the text field is to insert it.
  bool typed(QKeyEvent* event) {
    const QString text = event->text();
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (!plain || text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() >= 0x7f) return false;
    bool atEnd = true;
    if (isEditable()) {
      const QLineEdit* field = lineEdit();
      atEnd = !field->hasSelectedText() && field->cursorPosition() == field->text().size();
    }
    const vcl::KeyRoute route = model_.userKey(static_cast<char>(text[0].unicode()), atEnd);
    if (route == vcl::KeyRoute::ToField) return false;
    sync();
    if (isEditable()) lineEdit()->end(false);  // typing goes on at the end
    event->accept();
    return true;
  }

  vcl::TComboBox& model_;
};

}  // namespace

QWidget* makeComboBox(vcl::TComboBox& model, QWidget* parent, WatchList& watches) {
  // Inside the frame that names it, at the same place on the form: Qt relates a combo box to the
  // group box around it as its label, which is how a screen reader on Linux names a combo box
  // (its own name there is the row it shows). Qt's own accessible stays, with the list's rows.
  vcl::TRadioGroup* frame = vcl::labellingFrame(model);
  QWidget* frameWidget =
      frame != nullptr ? parent->findChild<QGroupBox*>(qs(frame->Name()), Qt::FindDirectChildrenOnly) : nullptr;
  auto* box = new SelectorBox(model, frameWidget != nullptr ? frameWidget : parent);
  box->applyStyle();
  watches.watch(model.Items, [box]() { box->sync(); });
  watches.watch(model.Text, [box]() { box->sync(); });
  watches.watch(model.ItemIndex, [box]() { box->sync(); });
  watches.watch(model.Style, [box]() { box->applyStyle(); });
  bindPlacement(model, box, watches, nullptr, frameWidget != nullptr ? frame : nullptr);
  bindEnabled(model, box, watches);
  return box;
}

}  // namespace qtview
