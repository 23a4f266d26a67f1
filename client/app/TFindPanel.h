#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The search panel `PanelFind` that takes the navigation tree's place in the
// browse bar: its controls over the scheme's background picture. The main
// window connects the controls to its handlers; the panel holds no state.
class TFindPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFindPanel(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* EditKeyWord;
    QLabel* Label2;
    QComboBox* ComboBoxFindRange;
    QToolButton* ButtonFind;
    QToolButton* SpeedButton16;
    // The background, stretched over the whole panel (the status-bar panel
    // is drawn from the same picture).
    QLabel* ImageTree;
};
