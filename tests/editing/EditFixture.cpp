/*
 * Builds the system that the editing tests work on and reads stored rows back for comparison.
 * Systems have to be added before Open, which starts the session and selects the first root of its
 * tree. Node then looks records up in that tree, while Row and RowCount query the database
 * directly, so that a test can tell what a form shows from what was really saved.
 */
#include "EditFixture.h"

#include "TDBQuery.h"

#include <gtest/gtest.h>

namespace EditFixture {

void AddPeople(TBrowserFixture& f, const QString& extra)
{
    // The role lists go by position in PeopleFields: 0+0+0+1 marks index 3, Sex, and the list for
    // Host needs thirteen zeros before its 1. Inserting a field therefore means shifting the lists
    // of those behind it. `extra` is put in front as whole sections and must end with a line
    // break.
    const QString ini =
        extra +
        QStringLiteral("[GerenalOptions]\nSystemType=0\n"
                       "[TableDetailOptions]\nTableName0=%T0%\nTableName1=%T1%\n"
                       "[TableIndexOptions]\n%T0%=GID\n%T1%=PID\n"
                       "[TableTreeNameOptions]\n%T0%=GName\n%T1%=Name\n"
                       "[FieldNameOptions]\n%T0%=GName+GID+Remark\n%T1%=") +
        PeopleFields.join(u'+') +
        QStringLiteral("\n[FieldDetailOptions]\n%T0%=组名+编号+备注\n"
                       "%T1%=姓名+编号+分组+性别+生日+手机+邮件+主页+QQ+ICQ+数量+颜色+照片+主机\n"
                       "[SEXOptions]\n%T1%=0+0+0+1\n"
                       "[DATEOptions]\n%T1%=0+0+0+0+1\n"
                       "[TelOptions]\n%T1%=0+0+0+0+0+1\n"
                       "[MailOptions]\n%T1%=0+0+0+0+0+0+1\n"
                       "[URLOptions]\n%T1%=0+0+0+0+0+0+0+1\n"
                       "[QQOptions]\n%T1%=0+0+0+0+0+0+0+0+1\n"
                       "[ICQOptions]\n%T1%=0+0+0+0+0+0+0+0+0+1\n"
                       "[DATAOptions]\n%T1%=0+0+0+0+0+0+0+0+0+0+1\n"
                       "[COLOROptions]\n%T1%=0+0+0+0+0+0+0+0+0+0+0+1\n"
                       "[FILEOptions]\n%T1%=0+0+0+0+0+0+0+0+0+0+0+0+1\n"
                       "[IPOptions]\n%T1%=0+0+0+0+0+0+0+0+0+0+0+0+0+1\n");
    // The table's column order is not the field order: Name is field 0 but column 2, behind PID
    // and GID. Tests that index into Row() count columns, so Colour is 11 and Photo 12.
    f.AddCustomSystem(
        QStringLiteral("人员"), QStringLiteral("P"),
        {QStringLiteral("GID integer primary key, GName varchar(40), Remark varchar(60), "
                        "RecFlag varchar(1)"),
         QStringLiteral("PID integer primary key, GID integer, "
                        "Name varchar(40) check (Name <> '禁止'), Sex varchar(4), "
                        "Birthday varchar(20), Mobile varchar(20), Email varchar(80), "
                        "Homepage varchar(80), QQ varchar(16), ICQ varchar(16), "
                        "Amount integer check (Amount >= 0), Colour varchar(20), "
                        "Photo varchar(200), Host varchar(60), Note varchar(60), "
                        "RecFlag varchar(1)")},
        ini);
    const QString groups = f.Table(QStringLiteral("P"), 0);
    const QString people = f.Table(QStringLiteral("P"), 1);
    EXPECT_TRUE(f.Exec(QStringLiteral("insert into %1 values (1, '家人', '亲属', '0'), "
                                      "(2, '同事', '', '0'), (3, '旧', '', '1')")
                           .arg(groups)));
    // Sixteen placeholders, one for each column including Note and RecFlag.
    const QString insert =
        QStringLiteral("insert into %1 values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(people);
    EXPECT_TRUE(f.Exec(insert, {"1", "1", "王建国", "男", "1958-03-12", "13800000001",
                                "wang@example.com", "www.example.com", "10001", "20001", "5", "255",
                                "/tmp/photo.png", "127.0.0.1", "备注一", "0"}));
    EXPECT_TRUE(f.Exec(insert, {"2", "1", "李秀英", "女", "spring 1961", "", "", "", "", "", "0",
                                "red", "", "", "备注二", "0"}));
    EXPECT_TRUE(
        f.Exec(insert, {"3", "2", "张伟", "", "", "", "", "", "", "", "0", "", "", "", "", "0"}));
    EXPECT_TRUE(
        f.Exec(insert, {"4", "2", "赵磊", "男", "", "", "", "", "", "", "0", "", "", "", "", "1"}));
}

TBrowserSession& Open(TBrowserFixture& f)
{
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    return s;
}

// The walk meets a parent before its children, so with equal texts the node nearer the start of
// that walk wins.
NodeId Node(const TTreeModel& tree, const QString& text)
{
    for (NodeId node : tree.PreOrder())
        if (tree.Text(node) == text)
            return node;
    return TBrowserSession::None;
}

QStringList Row(TBrowserFixture& f, const QString& table, const QString& keyField,
                const QString& key, const QString& connectString)
{
    // The session's connection is used only if no string was given and a session exists; otherwise
    // the argument goes through as it is, even when empty.
    const QString cs =
        connectString.isEmpty() && f.Session ? f.Session->Catalogue.ConnectString : connectString;
    TDBQuery query;
    f.Db.OpenQuery(cs,
                   QStringLiteral("select * from ") + table + QStringLiteral(" where ") + keyField +
                       QStringLiteral("=?"),
                   {key}, query);
    // Reads the first match only, which is enough for a lookup by primary key.
    QStringList row;
    if (!query.IsEmpty())
        for (int c = 0; c < query.FieldCount(); ++c)
            row.append(query.AsString(c));
    return row;
}

// Needs a started session, as f.Session is used unchecked. Binned rows count too: right after
// AddPeople the people table gives 4.
int RowCount(TBrowserFixture& f, const QString& table)
{
    TDBQuery query;
    f.Db.OpenQuery(f.Session->Catalogue.ConnectString,
                   QStringLiteral("select count(*) from ") + table, {}, query);
    return query.AsString(0).toInt();
}

} // namespace EditFixture
