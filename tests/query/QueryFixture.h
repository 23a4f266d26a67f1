#pragma once

#include "BrowserFixture.h"

#include <QString>

// A program folder whose system "商店" (project Shop) has a table of typed
// columns in a real database, and a note table whose tree-name field is not
// listed. Active rows 1 to 4 and binned row 5, inserted out of key order:
//
//   ID  Name            Code  Qty  Price  Born
//   1   Alpha           9     9    9.5    2020-01-05
//   2   Beta            10    10   10.25  2020-11-05
//   3   O'Brien         100   100  -1.5   2019-12-31
//   4   X' OR '1'='1    50    50   0.5    2021-02-03
//   5   Beta            10    10   10.25  2020-11-05   (in the recycle bin)
class TQueryFixture : public TBrowserFixture {
public:
    static inline const QString ShopName = QStringLiteral("商店");

    explicit TQueryFixture(TBackend backend, bool recycleBin = false);

    // A system over the Shop table with its own connection parameters
    // (name=value lines of [DBParamsNameOptions]/[DBParamsValueOptions] order).
    void AddShopView(const QString& displayName, const QString& project,
                     const QList<QPair<QString, QString>>& params);
    QString ShopTable() const { return Table(QStringLiteral("Shop"), 0); }
};
