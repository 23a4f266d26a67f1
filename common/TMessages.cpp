/*
 * Holds the installed message target and the recorder that stands in while there is none.
 */
#include "TMessages.h"

#include <QStringList>

namespace {
TMessageRecorder& fallback()
{
    // Built on first use, so Instance() works even during static initialization.
    static TMessageRecorder recorder;
    return recorder;
}
TMessages* installed = nullptr;
} // namespace

TMessages& TMessages::Instance()
{
    return installed ? *installed : fallback();
}

// Hand the returned pointer back to Install to undo the swap, in reverse order when installs nest.
TMessages* TMessages::Install(TMessages* messages)
{
    TMessages* previous = installed;
    installed = messages;
    return previous;
}

void TMessageRecorder::Show(Kind kind, const QString& text, const QString& caption)
{
    entries.append({kind, text, caption});
}

bool TMessageRecorder::Ask(const QString& text, const QString& caption)
{
    entries.append({Kind::Question, text, caption});
    // Each answer is used up: with answers {true, false}, three questions get true, false, false.
    return answers.isEmpty() ? false : answers.takeFirst();
}

TMessages::Answer TMessageRecorder::AskWithCancel(const QString& text, const QString& caption)
{
    entries.append({Kind::Question, text, caption});
    return answersWithCancel.isEmpty() ? Answer::Cancel : answersWithCancel.takeFirst();
}

QStringList TMessageRecorder::Texts() const
{
    QStringList texts;
    for (const Entry& e : entries)
        texts.append(e.text);
    return texts;
}
