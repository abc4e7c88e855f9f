// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's message boxes: a handler for platform::ShowMessageBox that shows a
// QMessageBox on the GUI thread. Called from a worker thread it hands the box to the GUI thread
// with a blocking queued call and waits for the answer; that never deadlocks as long as the GUI
// thread keeps its event loop running while it waits for a worker (every wait of the program's
// pages does). When no application object exists or it is shutting down, the box is not shown
// and the answer is Ok, or No to a question, so nothing is carried out unasked.

#include "platform/MessageBox.h"

namespace platform {

// Installs the handler; returns the handler it replaces.
MessageBoxHandler InstallQtMessageBoxHandler();

// Closes every question box this handler has open as though No had been chosen. Returns the
// number of boxes closed. GUI thread only.
int CloseOpenQuestions();

// Number of boxes this handler has open right now (GUI thread only).
int OpenMessageBoxCount();

}  // namespace platform
