/*
 * Decides whether a table or column name can stand bare in a statement and quotes it when it
 * cannot. SqlName asks IsPlainSqlName, which checks the first character, then the whole name, and
 * last the reserved word set. That set is shared by all calls and not changed once built. No name
 * is rejected: one that fails a check, even an empty one, comes back in double quotes.
 */
#include "TSqlName.h"

#include <QSet>

namespace {

// Words that SQLite or PostgreSQL do not take as a bare column or table name.
const QSet<QString>& reservedWords()
{
    // Built on the first call by the lambda, which runs in place; C++ makes concurrent first calls
    // wait for that one initialisation. Later calls get a reference to the same set.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        // Entries must be lower case, since the lookup lowers the name first; an upper-case entry
        // would never match. One list serves both databases, so a word reserved in just one is
        // quoted for the other too. Adding a word also changes how a column of that name is
        // matched: once quoted, its letter case counts.
        for (const char* w : {"add",
                              "all",
                              "alter",
                              "analyse",
                              "analyze",
                              "and",
                              "any",
                              "array",
                              "as",
                              "asc",
                              "asymmetric",
                              "authorization",
                              "between",
                              "binary",
                              "both",
                              "case",
                              "cast",
                              "check",
                              "collate",
                              "collation",
                              "column",
                              "concurrently",
                              "constraint",
                              "create",
                              "cross",
                              "current_catalog",
                              "current_date",
                              "current_role",
                              "current_schema",
                              "current_time",
                              "current_timestamp",
                              "current_user",
                              "default",
                              "deferrable",
                              "delete",
                              "desc",
                              "distinct",
                              "do",
                              "drop",
                              "else",
                              "end",
                              "escape",
                              "except",
                              "exists",
                              "false",
                              "fetch",
                              "for",
                              "foreign",
                              "freeze",
                              "from",
                              "full",
                              "grant",
                              "group",
                              "having",
                              "ilike",
                              "in",
                              "index",
                              "initially",
                              "inner",
                              "insert",
                              "intersect",
                              "into",
                              "is",
                              "isnull",
                              "join",
                              "lateral",
                              "leading",
                              "left",
                              "like",
                              "limit",
                              "localtime",
                              "localtimestamp",
                              "natural",
                              "not",
                              "notnull",
                              "null",
                              "offset",
                              "on",
                              "only",
                              "or",
                              "order",
                              "outer",
                              "overlaps",
                              "placing",
                              "primary",
                              "references",
                              "returning",
                              "right",
                              "select",
                              "session_user",
                              "set",
                              "similar",
                              "some",
                              "symmetric",
                              "table",
                              "tablesample",
                              "then",
                              "to",
                              "trailing",
                              "transaction",
                              "true",
                              "union",
                              "unique",
                              "update",
                              "user",
                              "using",
                              "values",
                              "variadic",
                              "verbose",
                              "when",
                              "where",
                              "window",
                              "with"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

} // namespace

bool IsPlainSqlName(QStringView name)
{
    // The empty test must come first, because front() needs at least one character. "2nd" fails
    // here although its characters would all pass the loop below.
    if (name.isEmpty() || name.front().isDigit())
        return false;
    // Letters are judged by Unicode category, so Chinese names pass, while a blank, "-" or "."
    // fails. A dotted name such as "a.b" is therefore quoted as one name, not as two parts.
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    // Lowered for the lookup only: "Order" is found as "order" and is not plain, while "Order_1"
    // is.
    return !reservedWords().contains(name.toString().toLower());
}

QString SqlName(const QString& name)
{
    if (IsPlainSqlName(name))
        return name;
    // Inner quotes are doubled before the outer ones are added, which must stay single: a"b
    // becomes "a""b". The copy is needed because replace() changes the string it is called on, and
    // name is const.
    return u'"' + QString(name).replace(u"\""_qs, u"\"\""_qs) + u'"';
}
