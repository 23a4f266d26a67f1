/*
 * Turns the user's choice of system, table, field, operator and value into a select and reads its
 * rows. ChooseSystem loads a project's catalogue and picks its first table; ChooseTable sets the
 * field and caption lists that Query and BuildStatement index by field number. Query checks the
 * choice, converts the typed value by the column's type, runs the statement and passes the rows on
 * with one value form per field. A choice or value that does not fit ends it before the select
 * runs.
 */
#include "TDataQuery.h"

#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TMessages.h"
#include "TQueryValue.h"
#include "TSelectBuilder.h"

#include <algorithm>

// Query accepts only these entries. The first six go into the statement as they stand, so an entry
// added here must be valid SQL or be handled by IsTextOperator.
const QStringList& TDataQuery::Operators()
{
    static const QStringList operators{QStringLiteral(">"),    QStringLiteral(">="),
                                       QStringLiteral("="),    QStringLiteral("<="),
                                       QStringLiteral("<"),    QStringLiteral("<>"),
                                       QStringLiteral("包含"), QStringLiteral("开头是")};
    return operators;
}

bool TDataQuery::IsTextOperator(const QString& op)
{
    return op == u"包含" || op == u"开头是";
}

// The typed wildcards are escaped to match themselves: 包含 with 50% gives %50!%%, and 开头是 with a_b
// gives a!_b%. The escape character is doubled for the same reason.
QString TDataQuery::LikePattern(const QString& op, const QString& value)
{
    QString pattern;
    pattern.reserve(value.size() + 2);
    if (op == u"包含")
        pattern += u'%';
    for (const QChar c : value) {
        if (c == u'%' || c == u'_' || c == u'!')
            pattern += u'!';
        pattern += c;
    }
    return pattern + u'%';
}

QString TextOperatorMessage(const QString& op, const QString& fieldCaption)
{
    return QStringLiteral("“%1”只适用于文字字段，字段“%2”的值不是文字。").arg(op, fieldCaption);
}

// A catalogue whose connection parameters have no User ID keeps the prefix of the system chosen
// before it.
QString QueryPrefixFor(const TINIParams& catalogue, const QString& previous)
{
    if (!catalogue.DBParamsNameOptions.contains(QStringLiteral("User ID")))
        return previous;
    return TablePrefixFor(catalogue);
}

TDataQuery::TDataQuery(const QString& programFolder, const TSystemList& systems,
                       const QString& viewRecFlag, TDBDataModule& db)
    : programFolder_(programFolder), systems_(systems), viewRecFlag_(viewRecFlag), db_(db)
{
    ResetCatalogue(catalogue_);
}

// A system with a blank name is refused before anything changes, so the former choice stays in
// force.
bool TDataQuery::ChooseSystem(int system)
{
    if (IsBlankText(systems_.SystemNames.value(system)))
        return false;
    system_ = system;
    // Cleared before loading, so a project without tables leaves no table chosen and Query answers
    // NotChosen.
    table_ = -1;
    fields_.clear();
    captions_.clear();
    ResetCatalogue(catalogue_);
    LoadProject(catalogue_, ProjectFilePath(programFolder_, systems_.SystemProjects.value(system)));
    prefix_ = QueryPrefixFor(catalogue_, prefix_);
    if (catalogue_.TableCount > 0)
        ChooseTable(0);
    return true;
}

// A table is shown by the caption of its tree name field: with the fields ID and NAME, the
// captions 编号 and 姓名 and the tree name "name", the entry is 姓名. If the field or its caption is
// missing, the table's own name is used.
QStringList TDataQuery::TableEntries() const
{
    QStringList entries;
    for (int t = 0; t < catalogue_.TableCount; ++t) {
        const QStringList fields = SplitPlusList(catalogue_.FieldNameOptions.value(t));
        const QStringList captions = SplitPlusList(catalogue_.FieldDetailOptions.value(t));
        const QString treeName = catalogue_.TableTreeNameOptions.value(t);
        const auto at = std::find_if(fields.cbegin(), fields.cend(), [&](const QString& f) {
            return f.compare(treeName, Qt::CaseInsensitive) == 0;
        });
        const qsizetype position = at - fields.cbegin();
        entries.append(at != fields.cend() && position < captions.size()
                           ? captions[position]
                           : catalogue_.TableName.value(t));
    }
    return entries;
}

// A refused index or a blank entry leaves the former table and its fields untouched.
bool TDataQuery::ChooseTable(int table)
{
    if (table < 0 || table >= catalogue_.TableCount || IsBlankText(TableEntries().value(table)))
        return false;
    table_ = table;
    fields_ = SplitPlusList(catalogue_.FieldNameOptions.value(table));
    const QStringList captions = SplitPlusList(catalogue_.FieldDetailOptions.value(table));
    captions_.clear();
    // Missing captions become empty texts, so both lists have the same length and one field index
    // fits both.
    for (qsizetype i = 0; i < fields_.size(); ++i)
        captions_.append(captions.value(i));
    return true;
}

// Gives the key's position among the chosen table's fields, or -1 when the key is not one of them.
int TDataQuery::KeyField() const
{
    const QString key = catalogue_.TableIndexOptions.value(table_);
    for (int i = 0; i < int(fields_.size()); ++i)
        if (fields_[i].compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The value is bound as a parameter and never put into the text: AGE, >= and 18 add " AND AGE>=?"
// with the parameter 18. An empty value adds no condition and selects all rows with the viewed
// RecFlag.
TStatement TDataQuery::BuildStatement(int field, const QString& op, const QString& value) const
{
    const TSelectBuilder builder(catalogue_, prefix_, viewRecFlag_);
    TStatement s;
    s.Text = QStringLiteral("Select  ") + builder.ColumnPart(table_, false) +
             QStringLiteral(" from ") + builder.QualifiedTable(table_) +
             QStringLiteral(" WHERE RecFlag='") + viewRecFlag_ + u'\'';
    if (!value.isEmpty() && IsTextOperator(op)) {
        // Both sides through the database's own LOWER, so each database folds
        // the letters it folds the same way on both; '!' escapes because it
        // means nothing inside a string literal of any dialect.
        s.Text += QStringLiteral(" AND LOWER(") + fields_.value(field) +
                  QStringLiteral(") LIKE LOWER(?) ESCAPE '!'");
        s.Params.append(LikePattern(op, value));
    } else if (!value.isEmpty()) {
        s.Text += QStringLiteral(" AND ") + fields_.value(field) + op + u'?';
        s.Params.append(value);
    }
    s.Text += QStringLiteral(" order by ") + catalogue_.TableIndexOptions.value(table_) +
              QStringLiteral(" ASC");
    return s;
}

TDataQuery::Outcome TDataQuery::Query(int field, const QString& op, const QString& typed,
                                      TQueryResult& result)
{
    if (system_ < 0 || table_ < 0 || field < 0 || field >= fields_.size() ||
        !Operators().contains(op))
        return NotChosen;
    const QString& connect = catalogue_.ConnectString;
    const QString table = TSelectBuilder(catalogue_, prefix_, viewRecFlag_).QualifiedTable(table_);

    QList<TDBColumn> columns;
    // Remembers whether the columns are already known, so a successful description is not asked
    // for twice.
    bool described = false;
    QString value;
    if (!IsBlankText(typed)) {
        // The column's type decides the value's form; a table whose columns
        // cannot be read takes the value as text, and the select below
        // reports why it fails.
        TValueForm form = TValueForm::Text;
        bool holdsText = true;
        described = db_.DescribeTable(connect, table, columns);
        if (described)
            for (const TDBColumn& c : std::as_const(columns))
                if (c.Name.compare(fields_[field], Qt::CaseInsensitive) == 0) {
                    form = ValueFormOf(c);
                    // SQLite's untyped columns hold text as readily as anything.
                    holdsText = c.Class == TColumnClass::Text || c.Class == TColumnClass::Unknown;
                    break;
                }
        if (IsTextOperator(op) && !holdsText) {
            const QString caption = captions_[field].isEmpty() ? fields_[field] : captions_[field];
            TMessages::Instance().Warning(TextOperatorMessage(op, caption));
            return WrongValue;
        }
        const std::optional<QString> converted = ConvertValue(form, typed);
        if (!converted) {
            const QString caption = captions_[field].isEmpty() ? fields_[field] : captions_[field];
            TMessages::Instance().Warning(ValueFormMessage(caption, typed, form));
            return WrongValue;
        }
        // A blank input never gets here and leaves the value empty, which means no condition.
        value = *converted;
    }

    TDBQuery query;
    db_.OpenQuery(connect, BuildStatement(field, op, value), query);
    // Noted before the query is closed, because the outcome is decided after that.
    const bool ran = query.Active();
    // The columns' kinds, for sorting and exporting the rows; asked only of a
    // database that answered, so a lost one is reported once.
    if (ran && !described)
        described = db_.DescribeTable(connect, table, columns);
    // One form per field in the order of the captions; a field with no matching column is treated
    // as text.
    QList<TValueForm> forms;
    for (const QString& name : std::as_const(fields_)) {
        TValueForm form = TValueForm::Text;
        for (const TDBColumn& c : std::as_const(columns))
            if (c.Name.compare(name, Qt::CaseInsensitive) == 0) {
                form = ValueFormOf(c);
                break;
            }
        forms.append(form);
    }
    // The result is replaced even when the select failed, so old rows do not remain. The query is
    // closed only after its rows have been read.
    result = TQueryResult::Read(captions_, query, forms);
    query.Close();
    return ran ? Ran : Failed;
}
