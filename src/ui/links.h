// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The web pages the program opens: the nine entries of the link menu and the donation page.
#include <array>
#include <memory>
#include <vector>

#include "platform/shell.h"
#include "platform/vcl/menus.h"

namespace ui {

struct Link {
  const char* caption;
  const char* address;
};

inline constexpr std::array<Link, 9> kLinks{{
    {"Sektoro on Facebook", "https://www.facebook.com/sektoro.app"},
    {"Sektoro Home Page", "https://sektoro.org/"},
    {"Download the Latest Version", "https://sektoro.org/download/"},
    {"User Guide", "https://sektoro.org/guide/"},
    {"Frequently Asked Questions", "https://sektoro.org/faq/"},
    {"Release Notes", "https://sektoro.org/releases/"},
    {"Report a Problem", "https://sektoro.org/support/"},
    {"Sektoro on YouTube", "https://www.youtube.com/@sektoro"},
    {"Sektoro on X", "https://x.com/sektoro_app"},
}};

// The About window's donation page; the shell's "open" takes at most 98 characters here.
inline constexpr const char* kDonationAddress = "https://www.paypal.com/donate/?hosted_button_id=SEKTORO2026";

// Makes one menu item per link under parent, each opening its page through the shell. The items
// are kept in items, owned by owner's form.
void buildLinkMenu(vcl::TComponent* owner, vcl::TMenuItem& parent, std::vector<std::unique_ptr<vcl::TMenuItem>>& items,
                   platform::Shell& shell);

}  // namespace ui
