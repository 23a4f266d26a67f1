#include "TConnectString.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

void skipBlanks(const QString& s, qsizetype& pos)
{
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
}

// Reads a value enclosed in `open`/`close` starting at `pos` (on the opening
// character); a doubled closing character stands for itself. False when the
// value is never closed.
bool readEnclosed(const QString& s, qsizetype& pos, QChar close, QString& value)
{
    for (++pos; pos < s.size(); ++pos) {
        if (s[pos] == close) {
            if (pos + 1 < s.size() && s[pos + 1] == close) {
                value += close;
                ++pos;
            } else {
                ++pos;
                return true;
            }
        } else {
            value += s[pos];
        }
    }
    return false;
}

bool sameKey(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool isOneOf(const QString& key, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (sameKey(key, n))
            return true;
    return false;
}

// The value of the last pair whose key is one of `names`, or a null string.
QString valueOf(const QList<TConnectString::Pair>& pairs, std::initializer_list<const char*> names)
{
    QString value;
    for (const TConnectString::Pair& p : pairs)
        if (isOneOf(p.key, names))
            value = p.value;
    return value;
}

bool providerByName(const QString& name, TConnectString::Provider& provider)
{
    using P = TConnectString::Provider;
    if (sameKey(name, "SQLite"))
        provider = P::SQLite;
    else if (sameKey(name, "PostgreSQL"))
        provider = P::PostgreSQL;
    else if (sameKey(name, "MySQL"))
        provider = P::MySQL;
    else if (sameKey(name, "ODBC") || sameKey(name, "MSDASQL"))
        provider = P::ODBC;
    else
        return false;
    return true;
}

// A value as the ODBC driver manager wants it: braced values as written,
// quoted ones in braces (ODBC knows no quotes), others as they are.
QString rawValue(const TConnectString::Pair& p)
{
    if (p.quote == u'{')
        return p.raw.mid(p.raw.indexOf(u'=') + 1).trimmed();
    if (!p.quote.isNull())
        return u'{' + QString(p.value).replace(u"}"_qs, u"}}"_qs) + u'}';
    return p.value;
}

bool startsWith(const QString& value, const char* prefix)
{
    return value.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// A file named in a project file as found here: project files written on
// Windows separate folders with "\", and relative paths start at the program
// folder.
QString localFile(QString file, const QString& programFolder)
{
    file.replace(u'\\', u'/');
    if (QDir::isRelativePath(file))
        file = QDir(programFolder).filePath(file);
    return QDir::cleanPath(file);
}

// An Access file on a Windows drive or share is looked for in the program
// folder's "Data", where it is copied to be imported.
QString localAccessFile(QString file, const QString& programFolder)
{
    file.replace(u'\\', u'/');
    static const QRegularExpression windows(QStringLiteral("^([A-Za-z]:/|//)"));
    if (windows.match(file).hasMatch())
        file = QStringLiteral("Data/") + file.section(u'/', -1);
    return localFile(file, programFolder);
}

// The command that imports an Access file, and the string that then reaches its copy.
QString importAdvice(const QString& file)
{
    const QFileInfo info(file);
    const QString target = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".db");
    return QStringLiteral("此系统的数据库是 Access 文件 %1，须先导入才能打开。请运行：\n"
                          "ffdcheck import-access \"%1\" --to \"%2\"\n"
                          "再把项目文件中的 ConnectString 改为：Provider=SQLite;Data Source=%2")
        .arg(file, target);
}

} // namespace

QString TConnectString::Value(const QString& key) const
{
    QString value;
    for (const Pair& p : pairs_)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0)
            value = p.value;
    return value;
}

bool TConnectString::IsPasswordKey(const QString& key)
{
    return key.contains(QLatin1String("pwd"), Qt::CaseInsensitive) ||
           key.contains(QLatin1String("pass"), Qt::CaseInsensitive);
}

QString TConnectString::Masked(const QString& text)
{
    static const QString hidden = QStringLiteral("***");
    const TConnectString parsed = Parse(text, QString());
    if (parsed.IsValid()) {
        QStringList segments;
        for (const Pair& p : parsed.pairs_)
            segments.append(IsPasswordKey(p.key) ? p.key + u'=' + hidden : p.raw);
        return segments.join(u';');
    }
    // A string that does not read (or is refused): everything after the
    // first password's "=" goes, since where its value ends is unsure.
    static const QRegularExpression password(
        QStringLiteral("((?:^|;)[^;=]*(?:pwd|pass)[^;=]*=).*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString masked = text;
    masked.replace(password, QStringLiteral("\\1") + hidden);
    return masked;
}

QString TConnectString::DriverName() const
{
    switch (provider_) {
    case Provider::SQLite:
        return QStringLiteral("QSQLITE");
    case Provider::PostgreSQL:
        return QStringLiteral("QPSQL");
    case Provider::MySQL:
        return QStringLiteral("QMYSQL");
    case Provider::ODBC:
        return QStringLiteral("QODBC");
    }
    return {};
}

TConnectString TConnectString::Parse(const QString& text, const QString& programFolder)
{
    TConnectString cs;
    auto fail = [&cs](const QString& why) {
        cs.error_ = why;
        return cs;
    };

    qsizetype pos = 0;
    while (true) {
        skipBlanks(text, pos);
        if (pos >= text.size())
            break;
        if (text[pos] == u';') {
            ++pos;
            continue;
        }
        const qsizetype start = pos;
        while (pos < text.size() && text[pos] != u'=' && text[pos] != u';')
            ++pos;
        if (pos >= text.size() || text[pos] == u';')
            return fail(QStringLiteral("\"%1\" is not of the form key=value")
                            .arg(text.mid(start, pos - start).trimmed()));
        Pair pair;
        pair.key = text.mid(start, pos - start).trimmed();
        if (pair.key.isEmpty())
            return fail(QStringLiteral("a value without a key"));
        ++pos; // "="
        skipBlanks(text, pos);
        if (pos < text.size() && (text[pos] == u'"' || text[pos] == u'\'' || text[pos] == u'{')) {
            pair.quote = text[pos];
            const QChar close = pair.quote == u'{' ? QChar(u'}') : pair.quote;
            if (!readEnclosed(text, pos, close, pair.value))
                return fail(QStringLiteral("the value of %1 is not closed").arg(pair.key));
            skipBlanks(text, pos);
            if (pos < text.size() && text[pos] != u';')
                return fail(QStringLiteral("text after the closed value of %1").arg(pair.key));
        } else {
            const qsizetype valueStart = pos;
            while (pos < text.size() && text[pos] != u';')
                ++pos;
            pair.value = text.mid(valueStart, pos - valueStart).trimmed();
        }
        pair.raw = text.mid(start, pos - start).trimmed();
        cs.pairs_.append(pair);
    }

    // Which database: Provider first, then DSN or a Driver of its own, else SQLite.
    const QString providerName = valueOf(cs.pairs_, {"Provider"});
    const QString driverName = valueOf(cs.pairs_, {"Driver"});
    if (startsWith(providerName, "Microsoft.Jet.OLEDB") ||
        startsWith(providerName, "Microsoft.ACE.OLEDB") ||
        (providerName.isNull() && startsWith(driverName, "Microsoft Access Driver"))) {
        cs.accessFile_ = localAccessFile(valueOf(cs.pairs_, {"Data Source", "DBQ"}), programFolder);
        return fail(importAdvice(cs.accessFile_));
    }
    const bool hasDsn = !valueOf(cs.pairs_, {"DSN"}).isNull();
    if (!providerName.isNull()) {
        if (!providerByName(providerName, cs.provider_))
            return fail(QStringLiteral("unknown provider \"%1\"").arg(providerName));
    } else if (hasDsn) {
        cs.provider_ = Provider::ODBC;
    } else if (!driverName.isNull()) {
        if (!providerByName(driverName, cs.provider_))
            cs.provider_ = Provider::ODBC;
    } else {
        cs.provider_ = Provider::SQLite;
    }

    switch (cs.provider_) {
    case Provider::SQLite: {
        QString file = valueOf(cs.pairs_, {"Data Source", "Database"});
        if (file.isEmpty())
            return fail(QStringLiteral("no Data Source (the database file)"));
        if (file != u":memory:")
            file = localFile(file, programFolder);
        cs.database_ = file;
        cs.options_ = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        break;
    }
    case Provider::PostgreSQL:
    case Provider::MySQL: {
        cs.host_ = valueOf(cs.pairs_, {"Data Source", "Server", "Host"});
        cs.database_ = valueOf(cs.pairs_, {"Initial Catalog", "Database"});
        cs.user_ = valueOf(cs.pairs_, {"User ID", "UID", "User"});
        cs.password_ = valueOf(cs.pairs_, {"Password", "PWD"});
        const QString port = valueOf(cs.pairs_, {"Port"});
        if (!port.isEmpty()) {
            bool ok = false;
            cs.port_ = port.toInt(&ok);
            if (!ok || cs.port_ < 1 || cs.port_ > 65535)
                return fail(QStringLiteral("port \"%1\" is not a port number").arg(port));
        }
        // MySQL counts the rows an update changed, not those it found; a save
        // that changes nothing must still find its row.
        cs.options_ = cs.provider_ == Provider::PostgreSQL
                          ? QStringLiteral("connect_timeout=10")
                          : QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10;CLIENT_FOUND_ROWS");
        break;
    }
    case Provider::ODBC: {
        // Everything but our own Provider goes to the driver manager, each pair
        // as key=value; ADO's "Data Source" names the DSN when nothing else does.
        const bool hasDriver = !driverName.isNull();
        QStringList parts;
        QString dsn;
        for (const Pair& p : cs.pairs_) {
            if (sameKey(p.key, "Provider"))
                continue;
            QString key = p.key;
            if (!hasDsn && !hasDriver && sameKey(key, "Data Source"))
                key = QStringLiteral("DSN");
            if (sameKey(key, "DSN") && dsn.isNull() && !hasDriver) {
                dsn = rawValue(p);
                continue;
            }
            parts.append(key + u'=' + rawValue(p));
        }
        if (!hasDriver && dsn.isNull())
            return fail(QStringLiteral("neither DSN nor Driver for ODBC"));
        const QString rest = parts.join(u';');
        if (hasDriver) {
            cs.database_ = rest;
        } else {
            // Qt puts "DSN=" before a text without DRIVER= or SERVER=: hand it
            // the DSN's value first. With SERVER= it takes the text unchanged.
            if (rest.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
                cs.database_ = QStringLiteral("DSN=") + dsn + u';' + rest;
            else
                cs.database_ = rest.isEmpty() ? dsn : dsn + u';' + rest;
        }
        cs.options_ = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10");
        break;
    }
    }
    return cs;
}
