// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Double dispatch over the kinds of component a view draws. A view implements every visit, so a
// new kind of control fails to compile in each view until the view handles it.
namespace vcl {

class TComponent;
class TTabControl;
class TRadioGroup;
class TStaticText;
class TEdit;
class TButton;
class TCheckBox;
class TComboBox;
class TProgressBar;
class TImage;
class TTimer;

class ComponentVisitor {
 public:
  virtual ~ComponentVisitor() = default;
  virtual void visit(TTabControl& control) = 0;
  virtual void visit(TRadioGroup& control) = 0;
  virtual void visit(TStaticText& control) = 0;
  virtual void visit(TEdit& control) = 0;
  virtual void visit(TButton& control) = 0;
  virtual void visit(TCheckBox& control) = 0;
  virtual void visit(TComboBox& control) = 0;
  virtual void visit(TProgressBar& control) = 0;
  virtual void visit(TImage& control) = 0;
  virtual void visit(TTimer& component) = 0;
  // Components with nothing to draw: forms, menus, dialogs, workers.
  virtual void visitOther(TComponent& component) = 0;
};

}  // namespace vcl
