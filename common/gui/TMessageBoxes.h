#pragma once

#include "TMessages.h"

class QWidget;

// The program's messages: modal boxes with one OK button, questions with Yes
// and No (and Cancel where asked).
class TMessageBoxes : public TMessages {
public:
    explicit TMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}

    void Show(Kind kind, const QString& text, const QString& caption) override;
    bool Ask(const QString& text, const QString& caption) override;
    Answer AskWithCancel(const QString& text, const QString& caption) override;

private:
    QWidget* parent_;
};
