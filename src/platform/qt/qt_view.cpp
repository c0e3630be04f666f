// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_view.h"

#include <QtCore/qresource.h>

// The pictures are built into the static library; its resources register when asked.
static void registerPictures() { Q_INIT_RESOURCE(sektoro_qt); }

namespace qtview {

QtView::QtView(vcl::TForm& main, vcl::TForm& about) {
  registerPictures();
  main_ = std::make_unique<FormWindow>(main);
  about_ = std::make_unique<FormWindow>(about);
}

QtView::~QtView() {
  // The About window first: it may be placed over the main window.
  about_.reset();
  main_.reset();
}

}  // namespace qtview
