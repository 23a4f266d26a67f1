#include "TProfileFile.h"

#include "Gbk.h"

#include <QFile>

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

QChar lowered(QChar c)
{
    if (c.unicode() < 0x80)
        return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
    // Chinese names are the common case, and ideographs have no case.
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
        return c;
    return c.toLower();
}

// Lowers the characters of `span` in place; `span` lies in `text`.
void lowerIn(QString& text, QStringView span)
{
    QChar* out = text.data() + (span.data() - text.constData());
    for (QChar c : span)
        *out++ = lowered(c);
}

} // namespace

TProfileFile TProfileFile::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Parse(file.readAll());
}

QString TProfileFile::IndexName(QStringView name)
{
    QString folded = name.toString();
    lowerIn(folded, folded);
    return folded;
}

QStringView TProfileFile::fit(QStringView value)
{
    // A UTF-16 unit takes at most four bytes: short values need no cut.
    if (value.size() <= MaxValueBytes / 4)
        return value;
    const QString cut = Gbk::leftBytes(value, MaxValueBytes);
    if (value.startsWith(cut))
        return value.first(cut.size());
    cut_.append(cut);
    return cut_.constLast();
}

TProfileFile TProfileFile::Parse(const QByteArray& gbkBytes)
{
    TProfileFile profile;
    profile.text_ = Gbk::decode(gbkBytes);
    // Names are matched lowered: a copy of the text whose names alone are
    // lowered as they are met.
    profile.folded_ = profile.text_;
    profile.folded_.detach();
    const QStringView text(profile.text_);
    const QStringView folded(profile.folded_);
    Section* current = nullptr;

    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        qsizetype begin = pos;
        pos = end + 1;
        while (begin < end && isBlank(text[begin]))
            ++begin;
        while (end > begin && isBlank(text[end - 1]))
            --end;
        const QStringView line = text.sliced(begin, end - begin);

        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            if (close > 0) {
                const QStringView name = trimBlanks(folded.sliced(begin + 1, close - 1));
                lowerIn(profile.folded_, name);
                // Sections of one file tend to be alike in size (one line per
                // table): room for as many keys as the last one had saves
                // growing the index step by step.
                const qsizetype expected = current ? current->size() : 0;
                current = &profile.sections_[name];
                current->reserve(std::max(current->size(), expected));
                continue;
            }
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || current == nullptr)
            continue;
        const QStringView key = trimBlanks(folded.sliced(begin, eq));
        lowerIn(profile.folded_, key);
        // The first line of a key counts: a slot made just now is null.
        QStringView& slot = (*current)[key];
        if (slot.isNull())
            slot = profile.fit(trimBlanks(line.sliced(eq + 1)));
    }
    return profile;
}

const TProfileFile::Section* TProfileFile::FindSection(const QString& section) const
{
    const auto s = sections_.constFind(IndexName(section));
    return s == sections_.cend() ? nullptr : &*s;
}

const QStringView* TProfileFile::Find(const QString& section, const QString& key) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    const auto k = s->constFind(IndexName(key));
    return k == s->cend() ? nullptr : &*k;
}

QString TProfileFile::ReadString(const Section* section, const QString& indexedKey,
                                 const QString& defaultValue)
{
    if (!section)
        return defaultValue;
    const auto k = section->constFind(indexedKey);
    return k == section->cend() ? defaultValue : k->toString();
}

bool TProfileFile::Contains(const QString& section, const QString& key) const
{
    return Find(section, key) != nullptr;
}

QString TProfileFile::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const
{
    const QStringView* value = Find(section, key);
    return value ? value->toString() : defaultValue;
}

bool TProfileFile::ParseInteger(const QString& text, qint32* value)
{
    bool ok = false;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        const QStringView digits = QStringView(text).sliced(2);
        if (digits.startsWith(u'+') || digits.startsWith(u'-'))
            return false;
        // Hexadecimal covers the whole 32 bits: 0xFFFFFFFF is -1.
        const quint32 n = digits.toUInt(&ok, 16);
        if (ok)
            *value = static_cast<qint32>(n);
        return ok;
    }
    const qint32 n = text.toInt(&ok, 10);
    if (ok)
        *value = n;
    return ok;
}

qint32 TProfileFile::ReadInteger(const QString& section, const QString& key,
                                 qint32 defaultValue) const
{
    const QStringView* text = Find(section, key);
    qint32 value = defaultValue;
    if (text && ParseInteger(text->toString(), &value))
        return value;
    return defaultValue;
}

bool TProfileFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}
