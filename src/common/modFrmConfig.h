#pragma once

class QWidget;

namespace modFrmConfig {

// -1 keeps the window above every window that is not topmost, -2 makes it ordinary again; any
// other flag does nothing. Position and size stay as they are.
void SetFormTopmost(QWidget* window, int flag);

// Places a child window over the whole client area of the main window and stamps captions.
void FitChildForm(QWidget* child);

} // namespace modFrmConfig
