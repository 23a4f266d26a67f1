#include "TSummary.h"

#include "Gbk.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"

namespace Summary {

namespace {

struct Kind {
    QStringList TINIParams::*flags;
    const char* open;
    const char* close;
    const char* column;
    QString label;
};

const Kind Kinds[] = {
    {&TINIParams::SumOptions, "select sum(", ") as mySum from ", "mySum",
     QStringLiteral("小计为:")},
    {&TINIParams::AverageOptions, "select Avg(", ") as myAvg from ", "myAvg",
     QStringLiteral("平均为:")},
    {&TINIParams::MaxOptions, "select Max(", ") as myMax from ", "myMax",
     QStringLiteral("最大为:")},
    {&TINIParams::MinOptions, "select Min(", ") as myMin from ", "myMin",
     QStringLiteral("最小为:")},
};

} // namespace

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

    int n = 1;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        for (size_t k = 0; k < std::size(Kinds); ++k) {
            if (flags[qsizetype(k)].value(i) != u"1")
                continue;
            const Kind& kind = Kinds[k];
            TStatement statement;
            statement.Text = QLatin1String(kind.open) + names.value(i) + QLatin1String(kind.close) +
                             table + viewFilter;
            if (depth > 0) {
                statement.Text += QStringLiteral(" AND ") +
                                  catalogue.TableIndexOptions.value(t - 1) + QStringLiteral("=?");
                statement.Params.append(key);
            }
            TDBQuery query;
            db.OpenQuery(catalogue.ConnectString, statement, query);
            const QString value = query.FieldByName(QLatin1String(kind.column));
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
        QString text = captions[i] + u':' + values.value(i);
        if (Gbk::byteLength(text) > 20)
            text = Gbk::leftBytes(text, 20) + QStringLiteral("...");
        labels.append({int(i), 18, text});
    }
    return labels;
}

} // namespace Summary
