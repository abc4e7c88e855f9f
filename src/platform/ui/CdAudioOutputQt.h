// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sends the "cdaudio" device's playback to the machine's default audio output through Qt
// Multimedia. Without an audio output the device keeps playing silently.

namespace platform {

// Installs the Qt output for later play commands (idempotent). Call on the GUI thread, with a
// QApplication running: the sink pulls its data on that thread.
void InstallQtCdAudioOutput();

}  // namespace platform
