// SPDX-License-Identifier: GPL-3.0-or-later
// The one source of the link checks: the module under check brings every symbol.
