#pragma once

class QWidget;

// Moves a dialog to the centre of the program's main window (the visible
// main window, else the active window), or of the screen when there is
// neither.
void CentreOnMainForm(QWidget* dialog);
