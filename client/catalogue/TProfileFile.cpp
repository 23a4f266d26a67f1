#include "TProfileFile.h"

#include "Gbk.h"

#include <QFile>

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

} // namespace

TProfileFile TProfileFile::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Parse(file.readAll());
}

TProfileFile TProfileFile::Parse(const QByteArray& gbkBytes)
{
    TProfileFile profile;
    const QString text = Gbk::decode(gbkBytes);
    QHash<QString, QString>* current = nullptr;

    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = trimBlanks(QStringView(text).sliced(pos, end - pos));
        pos = end + 1;

        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            if (close > 0) {
                const QString name = IndexName(trimBlanks(line.sliced(1, close - 1)).toString());
                current = &profile.sections_[name];
                continue;
            }
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || current == nullptr)
            continue;
        const QString key = IndexName(trimBlanks(line.first(eq)).toString());
        if (current->contains(key))
            continue;
        QStringView value = trimBlanks(line.sliced(eq + 1));
        current->insert(key, Gbk::leftBytes(value, MaxValueBytes));
    }
    return profile;
}

const TProfileFile::Section* TProfileFile::FindSection(const QString& section) const
{
    const auto s = sections_.constFind(IndexName(section));
    return s == sections_.cend() ? nullptr : &*s;
}

const QString* TProfileFile::Find(const QString& section, const QString& key) const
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
    return section ? section->value(indexedKey, defaultValue) : defaultValue;
}

bool TProfileFile::Contains(const QString& section, const QString& key) const
{
    return Find(section, key) != nullptr;
}

QString TProfileFile::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const
{
    const QString* value = Find(section, key);
    return value ? *value : defaultValue;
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
    const QString* text = Find(section, key);
    qint32 value = defaultValue;
    if (text && ParseInteger(*text, &value))
        return value;
    return defaultValue;
}

bool TProfileFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}
