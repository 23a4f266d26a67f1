#pragma once

#include "BrowserFixture.h"

#include <QString>
#include <QStringList>

// Systems for the editing tests, in the browser tests' real databases.
namespace EditFixture {

using NodeId = TBrowserSession::NodeId;

// "人员": groups (GID, GName, Remark) and their people, whose fourteen listed
// fields carry every role; Note is a column that no field lists. Names
// "禁止" and negative amounts are refused by the database.
//   groups: 1 家人, 2 同事, 3 旧 (binned)
//   people: 1 王建国 and 2 李秀英 in 1, 3 张伟 and 4 赵磊 (binned) in 2
// Person 2 has a birthday and a colour that are no date and no number.
void AddPeople(TBrowserFixture& f, const QString& extra = {});
inline const QStringList PeopleFields{"Name",   "PID",    "GID",      "Sex", "Birthday",
                                      "Mobile", "Email",  "Homepage", "QQ",  "ICQ",
                                      "Amount", "Colour", "Photo",    "Host"};

// Starts the fixture's session and opens its first system.
TBrowserSession& Open(TBrowserFixture& f);

// The first node whose text is `text`; None when there is none.
NodeId Node(const TTreeModel& tree, const QString& text);

// The stored row of `table` whose `keyField` is `key`, every column as
// text, RecFlag last; empty when there is no such row. Read through the
// fixture's session unless a connection string is given.
QStringList Row(TBrowserFixture& f, const QString& table, const QString& keyField,
                const QString& key, const QString& connectString = {});
int RowCount(TBrowserFixture& f, const QString& table);

} // namespace EditFixture
