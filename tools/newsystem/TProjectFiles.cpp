/*
 * Builds a project file from a catalogue, and adds one system to an existing system list. The
 * first path collects text in a Writer and encodes it once at the end. The second parses the list
 * only to learn its current count, then edits the raw lines through setKey and joins them again,
 * so untouched lines are not re-encoded. Section and key matching in that second path ignores case
 * and surrounding blanks.
 */
#include "TProjectFiles.h"

#include "Gbk.h"
#include "TProfileFile.h"
#include "TSystemList.h"

#include <QList>

namespace {

struct Writer {
    QString text;
    void section(const char* name)
    {
        text += QStringLiteral("\r\n[%1]\r\n").arg(QLatin1String(name));
    }
    void key(const QString& name, const QString& value)
    {
        text += name + u'=' + value + QStringLiteral("\r\n");
    }
};

// A file's lines, each with its own line end, so that they join back into the same bytes.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // A last line without a line end runs to the end of the bytes and is kept as it is.
        end = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.mid(start, end - start));
        start = end;
    }
    return lines;
}

QString decoded(const QByteArray& line)
{
    return Gbk::decode(line).trimmed();
}

// The section a header line opens, lowered; empty for other lines.
QString headerOf(const QByteArray& line)
{
    const QString text = decoded(line);
    if (!text.startsWith(u'[') || !text.contains(u']'))
        return {};
    // For "[Abc]" the last bracket is at 4, so three characters are taken from position 1. An
    // empty "[]" yields an empty name and so does not count as a header.
    return text.mid(1, text.lastIndexOf(u']') - 1).trimmed().toLower();
}

QString keyOf(const QByteArray& line)
{
    const QString text = decoded(line);
    return text.contains(u'=') ? text.section(u'=', 0, 0).trimmed().toLower() : QString();
}

// Sets `key` in the first `section` of `lines`: its first line is replaced,
// or a line is added after the section's last key, or the section is added
// at the end.
void setKey(QList<QByteArray>& lines, const QString& section, const QString& key,
            const QString& value, const QByteArray& eol)
{
    const QByteArray line = Gbk::encode(key + u'=' + value) + eol;
    const QString s = section.toLower(), k = key.toLower();
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size() && header < 0; ++i)
        if (headerOf(lines[i]) == s)
            header = i;
    if (header < 0) {
        if (!lines.isEmpty() && !lines.last().endsWith('\n'))
            lines.last() += eol;
        lines.append(Gbk::encode(u'[' + section + u']') + eol);
        lines.append(line);
        return;
    }
    // Starting at the header puts the new line directly below it when the section has no keys.
    // Otherwise, blank lines that close the section stay below the new key.
    qsizetype lastKey = header;
    for (qsizetype i = header + 1; i < lines.size() && headerOf(lines[i]).isEmpty(); ++i) {
        if (keyOf(lines[i]) == k) {
            // Only the value changes: the key as written and the line end stay.
            const QByteArray& old = lines[i];
            const QByteArray end = old.endsWith("\r\n") ? "\r\n" : old.endsWith('\n') ? "\n" : "";
            // The raw bytes can be searched for '=' because no trail byte of a GBK character has
            // that value.
            lines[i] = old.left(old.indexOf('=') + 1) + Gbk::encode(value) + end;
            return;
        }
        if (!keyOf(lines[i]).isEmpty())
            lastKey = i;
    }
    // The last key may end the file without a line end; the new line would otherwise run on from
    // it.
    if (!lines[lastKey].endsWith('\n'))
        lines[lastKey] += eol;
    lines.insert(lastKey + 1, line);
}

} // namespace

QByteArray ProjectFileBytes(const TINIParams& c)
{
    Writer w;
    w.section("GerenalOptions");
    w.key("ParamSetuped", c.ParamSetuped ? "1" : "0");
    w.key("SystemType", QString::number(c.SystemType));
    w.section("TreeviewOptions");
    w.key("RootNodeName", c.RootNodeName);
    w.section("QuillmerOptions");
    w.key("QuillmerName", c.QuillmerName);
    w.section("DatabaseOptions");
    w.key("DBParamsCount", QString::number(c.DBParamsCount));
    w.key("ConnectString", c.ConnectString);
    w.key("TableCount", QString::number(c.TableCount));
    w.section("DBParamsNameOptions");
    // The counts decide how many keys are written, not the list lengths: value(i) gives an empty
    // string past the end of a list.
    for (int i = 0; i < c.DBParamsCount; ++i)
        w.key(QStringLiteral("DBParamsname%1").arg(i), c.DBParamsNameOptions.value(i));
    w.section("DBParamsValueOptions");
    for (int i = 0; i < c.DBParamsCount; ++i)
        w.key(QStringLiteral("DBParamsvalue%1").arg(i), c.DBParamsValueOptions.value(i));
    w.section("TableDetailOptions");
    for (int t = 0; t < c.TableCount; ++t)
        w.key(QStringLiteral("TableName%1").arg(t), c.TableName.value(t));
    // Each list is reached through a member pointer and runs parallel to TableName, so index t
    // must mean the same table in both.
    for (const TPerTableSection& s : PerTableSections) {
        w.section(s.section);
        for (int t = 0; t < c.TableCount; ++t)
            w.key(c.TableName.value(t), (c.*s.list).value(t));
    }
    w.section("ToolSOptions");
    w.key("ToolCount", QString::number(c.ToolCount));
    w.section("ToolsRunOptions");
    for (int j = 0; j < c.ToolCount; ++j)
        w.key(QStringLiteral("Tool%1").arg(j), c.ToolsRunOptions.value(j));
    w.section("ToolsNameOptions");
    // Display names are keyed by the tool's run entry, not its number, as in WithSystemAdded.
    for (int j = 0; j < c.ToolCount; ++j)
        w.key(c.ToolsRunOptions.value(j), c.ToolsNameOptions.value(j));
    return Gbk::encode(w.text.mid(2)); // no blank line before the first section
}

QByteArray WithSystemAdded(const QByteArray& systemIni, const QString& project, const QString& name)
{
    const TProfileFile ini = TProfileFile::Parse(systemIni);
    // Entries are numbered from 0, so the old count is the new entry's number: with ToolCount=3
    // the project becomes Tool3 and the count 4. A missing or negative count is taken as 0.
    const qint32 count = std::max(0, ini.ReadInteger("ToolsOptions", "ToolCount", 0));
    // One Windows line end anywhere is enough to choose that style for added lines.
    const QByteArray eol = systemIni.contains("\r\n") || systemIni.isEmpty() ? "\r\n" : "\n";
    QList<QByteArray> lines = linesOf(systemIni);
    setKey(lines, QStringLiteral("ToolsOptions"), QStringLiteral("ToolCount"),
           QString::number(count + 1), eol);
    setKey(lines, QStringLiteral("ToolsRunOptions"), QStringLiteral("Tool%1").arg(count), project,
           eol);
    setKey(lines, QStringLiteral("ToolsNameOptions"), project, name, eol);
    return lines.join();
}
