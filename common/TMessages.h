#pragma once

#include <QList>
#include <QString>

// The seam between the program and the person at the screen: every box and
// Yes/No question goes through the one installed instance. The program
// installs message boxes; tests install a TMessageRecorder.
class TMessages {
public:
    enum class Kind { Information, Warning, Error, Question };
    enum class Answer { Yes, No, Cancel };

    virtual ~TMessages() = default;

    virtual void Show(Kind kind, const QString& text, const QString& caption) = 0;
    // True only for Yes.
    virtual bool Ask(const QString& text, const QString& caption) = 0;
    // A question with Yes, No and Cancel. Where no person can cancel, Yes
    // and No as Ask gives them.
    virtual Answer AskWithCancel(const QString& text, const QString& caption)
    {
        return Ask(text, caption) ? Answer::Yes : Answer::No;
    }

    void Information(const QString& text, const QString& caption = {})
    {
        Show(Kind::Information, text, caption);
    }
    void Warning(const QString& text, const QString& caption = {})
    {
        Show(Kind::Warning, text, caption);
    }
    void Error(const QString& text, const QString& caption = {})
    {
        Show(Kind::Error, text, caption);
    }
    bool Question(const QString& text, const QString& caption = {}) { return Ask(text, caption); }
    Answer QuestionWithCancel(const QString& text, const QString& caption = {})
    {
        return AskWithCancel(text, caption);
    }

    // The installed instance; a silent recorder until the program installs its own.
    static TMessages& Instance();
    // Installs `messages` (not owned; nullptr restores the default) and returns the previous one.
    static TMessages* Install(TMessages* messages);
};

// Keeps every message and answers questions from a script (No once the
// script runs out).
class TMessageRecorder : public TMessages {
public:
    struct Entry {
        Kind kind;
        QString text;
        QString caption;
        bool operator==(const Entry&) const = default;
    };

    void Show(Kind kind, const QString& text, const QString& caption) override;
    bool Ask(const QString& text, const QString& caption) override;
    Answer AskWithCancel(const QString& text, const QString& caption) override;

    QList<Entry> entries;
    QList<bool> answers;
    // The answers to questions with Cancel (Cancel once the script runs out).
    QList<Answer> answersWithCancel;

    QStringList Texts() const;
    void Clear() { entries.clear(); }
};

// Installs a recorder for the lifetime of the guard (tests).
class TScopedMessageRecorder : public TMessageRecorder {
public:
    TScopedMessageRecorder() : previous_(TMessages::Install(this)) {}
    ~TScopedMessageRecorder() override { TMessages::Install(previous_); }
    TScopedMessageRecorder(const TScopedMessageRecorder&) = delete;
    TScopedMessageRecorder& operator=(const TScopedMessageRecorder&) = delete;

private:
    TMessages* previous_;
};
