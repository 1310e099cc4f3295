#pragma once
// The desktop's share sheet: the phone's "Share Via" chooser, drawn over the game by the platform with
// the subject and the text, and the ways a desktop can pass the text on (the clipboard, a mail draft in
// the desktop's mail program). Nothing reports whether the player shared. Game code includes this header.

#include "platform/share/share_sheet.h"
