#pragma once

namespace tabulix::widgets {

// Screen readers announce a window by its role and name. Qt gives a top-level plain QWidget
// the role of a client area, which assistive technologies do not take for a window; this
// makes such windows report the role Window (Dialog for a modal, tool or owned window)
// with their title as the name. Call once, after the application object exists.
void InstallWindowAccessibility();

} // namespace tabulix::widgets
