#include "TStatement.h"

namespace {

// Index just past the quoted text that starts at `i` (the opening quote or
// "["); a doubled closing quote stands for itself. An unclosed quote runs to the end.
qsizetype skipQuoted(QStringView s, qsizetype i)
{
    const QChar quote = s[i] == u'[' ? QChar(u']') : s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return s.size();
}

// Index just past the comment that starts at `i`, or `i` when none starts there.
qsizetype skipComment(QStringView s, qsizetype i)
{
    if (s.mid(i).startsWith(u"--")) {
        const qsizetype end = s.indexOf(u'\n', i);
        return end < 0 ? s.size() : end + 1;
    }
    if (s.mid(i).startsWith(u"/*")) {
        const qsizetype end = s.indexOf(u"*/", i + 2);
        return end < 0 ? s.size() : end + 2;
    }
    return i;
}

} // namespace

bool IsSingleStatement(QStringView text)
{
    bool ended = false; // a ";" outside quotes has been seen
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype afterComment = skipComment(text, i);
        if (afterComment != i) {
            i = afterComment;
            continue;
        }
        const QChar c = text[i];
        if (c == u';') {
            ended = true;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (ended) {
            return false;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            i = skipQuoted(text, i);
        } else {
            ++i;
        }
    }
    return true;
}
