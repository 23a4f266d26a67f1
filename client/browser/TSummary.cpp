/*
 * Produces the texts of the summary labels, for a list from aggregate queries and for a single
 * record from its field values. ShowListSummary runs one query per flagged field and statistic and
 * passes each result to FigureText, which picks the decimals from the column type and lets
 * RoundedFigure round the digits as text. ShowRecordSummary needs no database.
 */
#include "TSummary.h"

#include "Gbk.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"

#include <QRegularExpression>

namespace Summary {

namespace {

// One statistic and the SQL around its field name. The alias written in `close` must equal
// `column`, by which the result is read back; `flags` selects the catalogue list that says which
// fields want it.
struct Kind {
    QStringList TINIParams::*flags;
    const char* open;
    const char* close;
    const char* column;
    QString label;
    bool average = false;
};

const Kind Kinds[] = {
    {&TINIParams::SumOptions, "select sum(", ") as mySum from ", "mySum",
     QStringLiteral("小计为:")},
    {&TINIParams::AverageOptions, "select Avg(", ") as myAvg from ", "myAvg",
     QStringLiteral("平均为:"), true},
    {&TINIParams::MaxOptions, "select Max(", ") as myMax from ", "myMax",
     QStringLiteral("最大为:")},
    {&TINIParams::MinOptions, "select Min(", ") as myMin from ", "myMin",
     QStringLiteral("最小为:")},
};

// Decimals a figure is shown with: -1 keeps it as the database gives it.
int FigureDecimals(const TDBColumn* column, bool average)
{
    if (!column)
        return FloatDecimals;
    switch (column->Class) {
    case TColumnClass::WholeNumber:
        // The average of 1 and 2 is 1.5, so only an average needs decimals here.
        return average ? FloatDecimals : -1;
    case TColumnClass::Decimal:
        return column->Scale >= 0 ? column->Scale : FloatDecimals;
    case TColumnClass::RealNumber:
    case TColumnClass::Currency:
        return FloatDecimals;
    default:
        return -1; // dates and texts have their maximum and minimum as they are
    }
}

bool IsZero(const QString& digits)
{
    for (QChar c : digits)
        if (c != u'0' && c != u'.')
            return false;
    return true;
}

} // namespace

QString RoundedFigure(const QString& text, int decimals)
{
    // The groups are sign, whole digits and fraction. Both digit groups may be empty, so .5 and 5.
    // are taken, but so are a blank and a lone sign, which the length test below turns away.
    static const QRegularExpression plain(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0)) {
        // "1.5e+20" and the like: a double's precision is all such a text has.
        bool number = false;
        const double value = text.trimmed().toDouble(&number);
        return number ? RoundedFigure(QString::number(value, 'f', decimals), decimals) : text;
    }
    QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    QString fraction = m.captured(3);
    if (fraction.size() > decimals) {
        const bool up = fraction.at(decimals) >= u'5';
        fraction.truncate(decimals);
        if (up) {
            // Half away from zero, carried through the digits as text, so that
            // no digit of a long decimal is lost to a double.
            QString digits = whole + fraction;
            // With 9.996 and two decimals, digits is 999: each 9 turns to 0, i ends at -1 and the
            // prepended 1 gives 1000, which is split from the right into 10 and 00.
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits[i] == u'9')
                digits[i--] = u'0';
            if (i < 0)
                digits.prepend(u'1');
            else
                digits[i] = QChar(digits[i].unicode() + 1);
            whole = digits.left(digits.size() - fraction.size());
            fraction = digits.right(fraction.size());
        }
    }
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    const QString result = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    // The sign was kept apart so that rounding works on the magnitude. A zero loses it: -0.0000004
    // at six decimals gives 0, not -0.
    return m.captured(1) == u"-" && !IsZero(result) ? u'-' + result : result;
}

QString FigureText(const QString& value, const TDBColumn* column, bool average)
{
    const int decimals = FigureDecimals(column, average);
    return decimals < 0 || IsBlankText(value) ? value : RoundedFigure(value, decimals);
}

QList<TSummaryLabel> ShowListSummary(TDBDataModule& db, const TINIParams& catalogue,
                                     const QString& table, const QString& viewFilter, int depth,
                                     const QString& key, int rowCount)
{
    QList<TSummaryLabel> labels;
    labels.append({0, 12, QStringLiteral("共计:%1个成员").arg(rowCount)});

    const int t = depth;
    const QStringList names = SplitPlusList(catalogue.FieldNameOptions.value(t));
    const QStringList captions = SplitPlusList(catalogue.FieldDetailOptions.value(t));
    QList<QStringList> flags;
    for (const Kind& kind : Kinds)
        flags.append(SplitPlusList((catalogue.*kind.flags).value(t)));

    // The columns' types decide how many decimals a figure shows, the same
    // whatever the database: a server's average of whole numbers comes with
    // sixteen of them.
    QList<TDBColumn> columns;
    bool flagged = false;
    for (const QStringList& f : std::as_const(flags))
        flagged = flagged || f.contains(QStringLiteral("1"));
    if (flagged)
        db.DescribeTable(catalogue.ConnectString, table, columns);
    const auto columnOf = [&columns](const QString& name) -> const TDBColumn* {
        for (const TDBColumn& c : columns)
            if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };

    // Counts labels, not fields, so unflagged fields leave no gap: one field with a sum and
    // another with maximum and minimum give labels 1, 2 and 3, at heights 65, 90 and 115.
    int n = 1;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        for (size_t k = 0; k < std::size(Kinds); ++k) {
            if (flags[qsizetype(k)].value(i) != u"1")
                continue;
            const Kind& kind = Kinds[k];
            TStatement statement;
            statement.Text = QLatin1String(kind.open) + names.value(i) + QLatin1String(kind.close) +
                             table + viewFilter;
            // `viewFilter` brings its own WHERE, so the key condition can follow with AND. Table t
            // is matched on the key field of table t - 1; at depth 0 there is no table above and
            // `key` is unused.
            if (depth > 0) {
                statement.Text += QStringLiteral(" AND ") +
                                  catalogue.TableIndexOptions.value(t - 1) + QStringLiteral("=?");
                statement.Params.append(key);
            }
            TDBQuery query;
            db.OpenQuery(catalogue.ConnectString, statement, query);
            const QString value = FigureText(query.FieldByName(QLatin1String(kind.column)),
                                             columnOf(names.value(i)), kind.average);
            query.Close();
            labels.append({n++, 18, captions[i] + kind.label + value});
        }
    }
    return labels;
}

QList<TSummaryLabel> ShowRecordSummary(const QStringList& captions, const QStringList& values)
{
    QList<TSummaryLabel> labels;
    const qsizetype count = std::min<qsizetype>(RecordLabelCount, captions.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Missing values read as empty, so a record that was not read still shows its captions,
        // each followed by a colon.
        QString text = captions[i] + u':' + values.value(i);
        // The limit counts code page bytes: a Chinese character takes two, so a caption of five of
        // them and the colon use 11 of the 20.
        if (Gbk::byteLength(text) > 20)
            text = Gbk::leftBytes(text, 20) + QStringLiteral("...");
        labels.append({int(i), 18, text});
    }
    return labels;
}

} // namespace Summary
