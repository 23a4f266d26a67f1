/*
 * A 20 ms timer, which keeps firing inside a window's modal loop, hands a newly shown TDlgPrint or
 * TReportWindow to its callback and counts it; a report window is then clicked closed, so a test
 * can sit through a command that blocks.
 */
#pragma once

#include "TReportWindow.h"
#include "UnitPrintType.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

// Answers the modal windows of the command as they come up.
class ModalScript {
public:
    // Both callbacks must be set before their window appears: calling an empty std::function
    // throws.
    std::function<void(TDlgPrint&)> onDialog;
    std::function<void(TReportWindow&)> onWindow;
    int dialogs = 0, windows = 0;

    ModalScript()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<TDlgPrint*>(modal);
                d && d->isVisible() && d != seenDialog_) {
                seenDialog_ = d;
                ++dialogs;
                onDialog(*d);
            } else if (auto* w = qobject_cast<TReportWindow*>(modal);
                       w && w->isVisible() && w != seenWindow_) {
                seenWindow_ = w;
                ++windows;
                onWindow(*w);
                w->ButtonClose->click();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QObject* seenDialog_ = nullptr;
    QObject* seenWindow_ = nullptr;
};
