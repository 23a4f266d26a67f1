#pragma once

#include <QDialog>

class QGroupBox;
class QRadioButton;
class QToolButton;

// The print-type dialog "打印类型选择": the list report (0, chosen at first)
// or the summary report (1). PrintType stays -1 unless "确定" is pressed.
class TDlgPrint : public QDialog {
    Q_OBJECT
public:
    explicit TDlgPrint(QWidget* parent = nullptr);

    int PrintType = -1;

    QGroupBox* TypeRadioGroup;
    QRadioButton* TypeItems[2];
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;

    // The index of the chosen item.
    int ItemIndex() const;
    void SpeedButton1Click();
    void SpeedButton2Click();
};
