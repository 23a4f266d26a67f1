#pragma once

#include "TDesktopSettings.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The about window, shown modally from the help menu. Its background
// ImageAbout is the current scheme's background picture, set by ApplyScheme.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(const TDesktopSettings& settings, QWidget* parent = nullptr);

    void OKButtonClick();

    // The window's controls; ImageAbout is a surface of the interface
    // schemes (see TSchemeTargets).
    QLabel* ImageAbout;
    QFrame* Panel1;
    QLabel* Image;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* OKButton;
};
