#pragma once
// The real parts behind the main window's narrow interfaces: the complex model with the connections
// window that shows it, and the built-in viewer windows. Only the plug-in builds them; the window's
// own tests link without them.

#include "mainwindow/RunParts.h"

/// The parts of the real complex.
RunParts &realRunParts();
