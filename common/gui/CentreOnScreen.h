#pragma once

class QWidget;

// Moves the window to the middle of the primary screen's free area (the
// "screen centre" position of the program's windows).
void CentreOnScreen(QWidget& window);
