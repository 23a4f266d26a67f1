#pragma once

#include "TDesktopSettings.h"

#include <QWidget>

class TClickLabel;
class QLabel;
struct TSystemList;

// The splash window: the product's picture with the number of systems on
// offer, the version and the support addresses as links.
class TFormFlash : public QWidget {
    Q_OBJECT

public:
    // Counts the systems of `systems` as they are now; the count is never updated.
    TFormFlash(const TSystemList& systems, const TDesktopSettings& settings,
               QWidget* parent = nullptr);

    // Shows the window centred, paints it at once, waits `milliseconds`
    // without taking user input, and hides it.
    void ShowFor(int milliseconds);

    void Image1Click();
    void Label4Click();
    void Label6Click();
    void Label4MouseEnter();
    void Label4MouseLeave();
    void Label6MouseEnter();
    void Label6MouseLeave();

    // The window's controls, named as the handlers above refer to them.
    TClickLabel* Image1;
    QLabel* LabelSysCount;
    QLabel* Label2;
    QLabel* Label3;
    TClickLabel* Label4;
    QLabel* Label5;
    TClickLabel* Label6;

private:
    void FormCreate(const TSystemList& systems);

    TDesktopSettings settings_;
};
