#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// The reading-data window, shown while the tree of a system is being built.
class TInitMSGFORM : public QWidget {
    Q_OBJECT

public:
    explicit TInitMSGFORM(QWidget* parent = nullptr);

    // Shows the window centred and paints it at once, since the work it
    // announces keeps the event loop busy; hide() takes it away.
    void ShowNow();

private:
    QFrame* Panel1;
    QLabel* Image1;
    QLabel* Label1;
};
