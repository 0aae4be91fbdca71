#pragma once
// The system clipboard, usable from any thread, and the Caps Lock state.
#include <QString>

// Reads the clipboard's text (empty for pictures and other non-text
// contents); the euro sign comes back as U+0080 for the server. Answers "OK",
// or "ClipBoard wird nicht unterstützt" in the push service or without a GUI.
QString QZClipBoard_Read(QString& text);
// Puts the text on the clipboard (U+0080 as "€"); the same answers.
QString QZClipBoard_Write(const QString& text);

// Whether Caps Lock is on. Linux offers no display-independent query, so this
// reads the keyboard LEDs under /sys/class/leds ("*::capslock"); false when no
// such LED is visible (no keyboard, container, remote session).
bool CapsLockAktiv();
