#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// The file and colour dialogs of both programs (the property window's file
// and colour, Skiff's file to send), behind one small interface so that tests
// can answer them. The program uses the standard
// dialogs; tests install a TScopedDialogAnswers.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // An existing file chosen by the user (no filter, no initial folder), as
    // a full path; nothing when the user cancelled.
    virtual std::optional<QString> OpenFileName(QWidget* parent) = 0;
    // A colour chosen by the user, starting from `initial`; nothing when the
    // user cancelled.
    virtual std::optional<QColor> ChooseColour(const QColor& initial, QWidget* parent) = 0;

    // The installed instance; the standard dialogs until something is installed.
    static TDialogs& Instance();
    // Installs `dialogs` (not owned; nullptr restores the standard ones) and
    // returns the previous one.
    static TDialogs* Install(TDialogs* dialogs);
};

class TStandardDialogs : public TDialogs {
public:
    std::optional<QString> OpenFileName(QWidget* parent) override;
    std::optional<QColor> ChooseColour(const QColor& initial, QWidget* parent) override;
};

// Answers from scripts, in order (a cancel once a script runs out), and
// counts the questions (tests).
class TScopedDialogAnswers : public TDialogs {
public:
    TScopedDialogAnswers() : previous_(TDialogs::Install(this)) {}
    ~TScopedDialogAnswers() override { TDialogs::Install(previous_); }
    TScopedDialogAnswers(const TScopedDialogAnswers&) = delete;
    TScopedDialogAnswers& operator=(const TScopedDialogAnswers&) = delete;

    std::optional<QString> OpenFileName(QWidget* parent) override;
    std::optional<QColor> ChooseColour(const QColor& initial, QWidget* parent) override;

    QList<std::optional<QString>> files;
    QList<std::optional<QColor>> colours;
    int fileQuestions = 0;
    int colourQuestions = 0;

private:
    TDialogs* previous_;
};
