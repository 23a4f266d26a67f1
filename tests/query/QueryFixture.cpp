/*
 * Fills a real database with known rows and describes its two tables as a system that queries can
 * run on. The constructor sets up the tables under the Shop project; AddShopView then lays further
 * systems over the same tables, with connection parameters of their own. Both take the field
 * settings from ShopTables, so positions and captions agree between them.
 */
#include "QueryFixture.h"

#include <gtest/gtest.h>

namespace {

QString ShopTables(const QString& table0, const QString& table1)
{
    // Names and captions pair up by position: ID and 编号 are both second. This order, not the
    // table's column order, gives the field positions used by the tests.
    return QStringLiteral("[TableDetailOptions]\nTableName0=%1\nTableName1=%2\n"
                          "[TableIndexOptions]\n%1=ID\n%2=NID\n"
                          "[TableTreeNameOptions]\n%1=Name\n%2=Title\n"
                          "[FieldNameOptions]\n%1=Name+ID+Code+Qty+Price+Born\n%2=Body+NID\n"
                          "[FieldDetailOptions]\n%1=名称+编号+代码+数量+价格+日期\n%2=内容+序号\n")
        .arg(table0, table1);
}

} // namespace

TQueryFixture::TQueryFixture(TBackend backend, bool recycleBin)
    : TBrowserFixture(backend, recycleBin)
{
    AddCustomSystem(ShopName, QStringLiteral("Shop"),
                    {QStringLiteral("ID integer primary key, Name varchar(40), Code varchar(10), "
                                    "Qty integer, Price float, Born date, RecFlag varchar(1)"),
                     QStringLiteral("NID integer primary key, Body varchar(40), Title "
                                    "varchar(40), RecFlag varchar(1)")},
                    ShopTables(QStringLiteral("%T0%"), QStringLiteral("%T1%")));
    // Values follow the column definitions above, RecFlag last. Rows 2 and 5 differ only in ID and
    // flag, so a search for Beta that ignored the flag would find both.
    const QList<QStringList> rows{
        {"3", "O'Brien", "100", "100", "-1.5", "2019-12-31", "0"},
        {"1", "Alpha", "9", "9", "9.5", "2020-01-05", "0"},
        {"5", "Beta", "10", "10", "10.25", "2020-11-05", "1"},
        {"4", "X' OR '1'='1", "50", "50", "0.5", "2021-02-03", "0"},
        {"2", "Beta", "10", "10", "10.25", "2020-11-05", "0"},
    };
    for (const QStringList& row : rows)
        EXPECT_TRUE(Exec(
            QStringLiteral("insert into %1 values (?, ?, ?, ?, ?, ?, ?)").arg(ShopTable()), row));
    EXPECT_TRUE(Exec(QStringLiteral("insert into %1 values (1, '便条', 'T', '0')")
                         .arg(Table(QStringLiteral("Shop"), 1))));
}

void TQueryFixture::AddShopView(const QString& displayName, const QString& project,
                                const QList<QPair<QString, QString>>& params)
{
    QString names, values;
    // Name and value of one parameter share an index counted from 0: a first pair of User ID and
    // main gives DBParamsname0=User ID and DBParamsvalue0=main.
    for (qsizetype i = 0; i < params.size(); ++i) {
        names += QStringLiteral("DBParamsname%1=%2\n").arg(i).arg(params[i].first);
        values += QStringLiteral("DBParamsvalue%1=%2\n").arg(i).arg(params[i].second);
    }
    // Read before the settings the fixture appends: the first line counts.
    AddCustomSystem(displayName, project, {},
                    QStringLiteral("[DatabaseOptions]\nDBParamsCount=%1\nTableCount=2\n"
                                   "[DBParamsNameOptions]\n%2[DBParamsValueOptions]\n%3")
                            .arg(params.size())
                            .arg(names, values) +
                        ShopTables(ShopTable(), Table(QStringLiteral("Shop"), 1)));
}
