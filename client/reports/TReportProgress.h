#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>

// "正在创建报表...请稍候" while a report is built: a bar and "取消". Step()
// is the builder's progress callback; it lets the window breathe a few
// times a second, not at every record.
class TReportProgress : public QProgressDialog {
    Q_OBJECT
public:
    explicit TReportProgress(QWidget* parent = nullptr);

    // False once "取消" was pressed.
    bool Step(int done, int total);

private:
    QElapsedTimer sinceRepaint_;
};
