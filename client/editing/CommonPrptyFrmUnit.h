#pragma once

#include <QDialog>

class QLabel;
class QToolButton;

// The base of the record dialogs: a dialog window centred on the screen with
// a picture strip along the bottom carrying two flat buttons. "确定" has no
// action of its own; "取消" closes the window without writing anything.
class TCommonPrptyForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 387;
    static constexpr int ClientHeight = 435;

    explicit TCommonPrptyForm(QWidget* parent = nullptr);

    void SpeedButton2Click();

    QLabel* ImagePropertyB;
    QToolButton* ButtonOk;
    QToolButton* ButtonCancel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void CentreOnScreen();
};
