#pragma once

#include <QComboBox>

// The colour box of the property window: the custom colour, the standard,
// extended and system colours with their names, "none" and "default", each
// with a swatch. Values are Windows colour values (TColourTable).
class TColourBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColourBox(QWidget* parent = nullptr);

    // Shows the entry of `value`; a value that is not in the list becomes
    // the custom colour.
    void SetSelected(qint32 value);
    qint32 Selected() const;

    // What a user's choice of entry `index` does: the custom entry asks for
    // a colour first (a cancel keeps the previous entry); then ColourChosen.
    void Choose(int index);

    // How a colour value looks here.
    static QColor Swatch(qint32 value, const QPalette& palette);

signals:
    void ColourChosen(qint32 value);

private:
    void setItemColour(int index, qint32 value);
    int customIndex_ = 0;
    int previous_ = -1;
};
