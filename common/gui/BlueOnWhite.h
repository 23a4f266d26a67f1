#pragma once

class QWidget;

// The look of the small command dialogs: Song 9 pt, blue text on white.
void DressBlueOnWhite(QWidget& dialog);
