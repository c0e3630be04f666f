// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole component model in one include.
#include "platform/vcl/classes.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/property.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/view_binding.h"
