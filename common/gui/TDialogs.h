#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

// A font with the colour its text is written in, as the font dialog chooses
// them together.
struct TFontChoice {
    QFont Font;
    QColor Colour;
    bool operator==(const TFontChoice&) const = default;
};

// The file, colour and font dialogs of both programs (the property window's
// file and colour, Skiff's file to send, the viewers' open and save dialogs,
// the record list's colour and its font with the font's colour), behind one small interface so that
// tests can answer them. The program uses the standard dialogs; tests install a
// TScopedDialogAnswers.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // An existing file chosen by the user (no filter, no initial folder), as
    // a full path; nothing when the user cancelled.
    virtual std::optional<QString> OpenFileName(QWidget* parent) = 0;
    // A colour chosen by the user, starting from `initial`; nothing when the
    // user cancelled.
    virtual std::optional<QColor> ChooseColour(const QColor& initial, QWidget* parent) = 0;

    // An open or save dialog that starts with the file name `start` and offers
    // `filter`: description and pattern pairs, all separated by "|"
    // ("文本文件(*.txt)|*.txt|所有格式|*.*"), empty for none.
    struct FileQuestion {
        bool Save = false;
        QString Start;
        QString Filter;
        bool operator==(const FileQuestion&) const = default;
    };
    // The file the user confirmed; nothing when the user cancelled.
    virtual std::optional<QString> AskFile(const FileQuestion& question, QWidget* parent) = 0;
    // A font and its colour chosen by the user, starting from `initial`;
    // nothing when cancelled.
    virtual std::optional<TFontChoice> ChooseFont(const TFontChoice& initial, QWidget* parent) = 0;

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
    std::optional<QString> AskFile(const FileQuestion& question, QWidget* parent) override;
    // The font dialog with the colour beside the font (TFontColourDialog).
    std::optional<TFontChoice> ChooseFont(const TFontChoice& initial, QWidget* parent) override;

    // The dialog's filter for a "|"-separated list of description and
    // pattern pairs: "desc (*.a *.b)" entries, one a line.
    static QString NameFilters(const QString& pairs);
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
    // Answered from `files` too; the questions asked are kept in `asked`.
    std::optional<QString> AskFile(const FileQuestion& question, QWidget* parent) override;
    // Answered from `fonts`; where each question started is kept in `fontStarts`.
    std::optional<TFontChoice> ChooseFont(const TFontChoice& initial, QWidget* parent) override;

    QList<std::optional<QString>> files;
    QList<std::optional<QColor>> colours;
    QList<std::optional<TFontChoice>> fonts;
    QList<TFontChoice> fontStarts;
    QList<FileQuestion> asked;
    int fileQuestions = 0;
    int colourQuestions = 0;
    int fontQuestions = 0;

private:
    TDialogs* previous_;
};
