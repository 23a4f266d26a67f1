#pragma once

#include "TDialogs.h"

#include <QDialog>

class QFontDialog;
class QLineEdit;
class QToolButton;

// The font dialog of the record list: the toolkit's font choice (name, size,
// style and effects) with the colour of the text beside it, as one dialog.
// The colour button asks through TDialogs' colour question; the sample shows
// the text in the chosen colour.
class TFontColourDialog : public QDialog {
public:
    explicit TFontColourDialog(const TFontChoice& initial, QWidget* parent = nullptr);

    // The font and colour the dialog shows now.
    TFontChoice Choice() const;
    void SetColour(const QColor& colour);
    // What the colour button does: asks for a colour, starting from the
    // current one; a cancel keeps it.
    void ColourButtonClick();

    QFontDialog* FontPart;
    QToolButton* ColourButton;
    // The font part's sample line, written in the chosen colour; null when
    // the toolkit's dialog has none.
    QLineEdit* Sample = nullptr;

private:
    QColor colour_;
};
