// The normal instance and the recycle-bin instance in two processes of their
// own, on one database at once.
#include "BrowserFixture.h"
#include "PostgresServer.h"
#include "TDBQuery.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString ReadFailed = QStringLiteral("取得数据发生错误,请和系统管理员联系.发生错误语句为:");
const QString WriteFailed = QStringLiteral("修改数据发生错误,请和系统管理员联系.发生错误语句为:");
const QString ConnectFailed = QStringLiteral("不能连接数据库，请检查你的数据设置是否正确");

struct TReply {
    bool ok = false;
    QString detail;
    QStringList messages;
    // The boxes of the database module among the messages.
    int DatabaseMessages() const
    {
        int n = 0;
        for (const QString& m : messages)
            n += m.startsWith(ReadFailed) || m.startsWith(WriteFailed) || m == ConnectFailed;
        return n;
    }
};

// One instance of Client in a process of its own, driven command by command.
class TInstance {
public:
    TInstance(const QString& folder, bool recycleBin)
    {
        QStringList args{folder};
        if (recycleBin)
            args.append(QStringLiteral("R"));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(qEnvironmentVariable("SHELL_BIN_DIR") + QStringLiteral("/client_actor"),
                       args);
        EXPECT_TRUE(process_.waitForStarted(10000)) << "client_actor did not start";
    }
    ~TInstance()
    {
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }

    // Sent at once, not when an event loop next runs: the other instance's
    // commands must not wait for this one's answers.
    void Send(const QStringList& command)
    {
        process_.write((command.join(u'\t') + u'\n').toUtf8());
        process_.waitForBytesWritten(10000);
    }
    // The answer to the oldest command not answered yet.
    TReply Next()
    {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(60000)) {
                ADD_FAILURE() << "no answer from client_actor";
                return {false, QStringLiteral("no answer"), {}};
            }
        }
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        const QString head = line.section(u'\t', 0, 0);
        const QString messages = line.section(u'\t', 1);
        return {head.startsWith(QStringLiteral("ok")), head.section(u' ', 1),
                messages.isEmpty() ? QStringList() : messages.split(u'|')};
    }
    TReply Do(const QStringList& command)
    {
        Send(command);
        return Next();
    }

private:
    QProcess process_;
};

QString Texts(const TReply& reply)
{
    return reply.detail + u'\t' + reply.messages.join(u'|');
}

// System "S": parents p1 … p3; p1's children 101 … 110 are active, p2's
// children 201 … 210 are in the bin.
struct TTwoInstances {
    explicit TTwoInstances(TBackend backend, const QString& server = {}) : f(backend, false, server)
    {
        QList<TRow> rows;
        for (int p = 1; p <= 3; ++p)
            rows.append({0, p, QStringLiteral("p%1").arg(p)});
        for (int k = 101; k <= 110; ++k)
            rows.append({1, k, QStringLiteral("c%1").arg(k), 1});
        for (int k = 201; k <= 210; ++k)
            rows.append({1, k, QStringLiteral("c%1").arg(k), 2, 0, QStringLiteral("1")});
        f.AddSystem(QStringLiteral("S"), QStringLiteral("P"), 2, rows);
        f.WriteSystemList();
        normal = std::make_unique<TInstance>(f.Folder.Path(), false);
        bin = std::make_unique<TInstance>(f.Folder.Path(), true);
        EXPECT_TRUE(normal->Do({"open", "0"}).ok);
        EXPECT_TRUE(bin->Do({"open", "0"}).ok);
    }
    // Column `column` of the row with key `key` of table t, as stored.
    QString Stored(int t, int key, const QString& column)
    {
        TDBQuery q;
        f.Db.OpenQuery(
            f.ConnectString(),
            QStringLiteral("select %1 from %2 where K%3=?").arg(column, f.Table("P", t)).arg(t),
            {QString::number(key)}, q);
        return q.IsEmpty() ? QStringLiteral("<none>") : q.AsString(0);
    }

    TBrowserFixture f;
    std::unique_ptr<TInstance> normal, bin;
};

class TwoInstances : public ::testing::TestWithParam<TBackend> {};

// Deletes in one instance and restores in the other, sent at once: every
// command goes through, and the stored flags are what the two asked for.
TEST_P(TwoInstances, DeleteInOneAndRestoreInTheOtherAtOnce)
{
    TTwoInstances two(GetParam());
    for (int k = 101; k <= 110; ++k) {
        two.normal->Send({"delete", QStringLiteral("c%1(%1)").arg(k)});
        two.bin->Send({"restore", QStringLiteral("c%1(%1)").arg(k + 100)});
    }
    for (int k = 101; k <= 110; ++k) {
        const TReply deleted = two.normal->Next();
        EXPECT_TRUE(deleted.ok) << k << ": " << Texts(deleted).toStdString();
        EXPECT_EQ(deleted.DatabaseMessages(), 0) << Texts(deleted).toStdString();
        const TReply restored = two.bin->Next();
        EXPECT_TRUE(restored.ok) << k + 100 << ": " << Texts(restored).toStdString();
        EXPECT_TRUE(restored.messages.isEmpty()) << Texts(restored).toStdString();
    }
    for (int k = 101; k <= 110; ++k) {
        EXPECT_EQ(two.Stored(1, k, "RecFlag"), "1") << k;
        EXPECT_EQ(two.Stored(1, k + 100, "RecFlag"), "0") << k + 100;
    }
    if (GetParam() == TBackend::SQLite) {
        TDBQuery check;
        two.f.Db.OpenQuery(two.f.ConnectString(), "pragma integrity_check", {}, check);
        EXPECT_EQ(check.AsString(0), "ok");
    }
}

// Saves in one instance while the other lists the same table: both go on,
// and the last save is what is stored.
TEST_P(TwoInstances, SaveInOneWhileTheOtherListsTheTable)
{
    TTwoInstances two(GetParam());
    constexpr int Rounds = 25;
    for (int i = 1; i <= Rounds; ++i) {
        two.normal->Send({"save", "p3(3)", "Amount", QString::number(i)});
        two.bin->Send({"list", "S(回收站)"});
    }
    for (int i = 1; i <= Rounds; ++i) {
        const TReply saved = two.normal->Next();
        EXPECT_TRUE(saved.ok) << i << ": " << Texts(saved).toStdString();
        EXPECT_TRUE(saved.messages.isEmpty()) << Texts(saved).toStdString();
        const TReply listed = two.bin->Next();
        EXPECT_TRUE(listed.ok);
        EXPECT_TRUE(listed.messages.isEmpty()) << Texts(listed).toStdString();
    }
    EXPECT_EQ(two.Stored(0, 3, "Amount"), QString::number(Rounds));
    EXPECT_EQ(two.Stored(0, 3, "RecFlag"), "0");
}

INSTANTIATE_TEST_SUITE_P(Databases, TwoInstances,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

// A save that meets the other process's write: it waits for it and goes
// through; when the write outlasts the wait, the save says so with the
// module's message, ends, and the next save goes through.
TEST(TwoInstancesSQLite, ASaveWaitsForTheOthersWriteOrSaysItCouldNot)
{
    TTwoInstances two(TBackend::SQLite);
    const QString parents = two.f.Table("P", 0);
    const struct {
        int holdMs;
        bool saved;
    } cases[] = {{1500, true}, {7000, false}}; // the module waits 5 s for a lock
    int amount = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMs);
        two.bin->Send({"hold", QString::number(c.holdMs),
                       QStringLiteral("update %1 set Name='held' where K0=1").arg(parents)});
        QThread::msleep(300); // the other process has its lock by now
        const TReply saved = two.normal->Do({"save", "p2(2)", "Amount", QString::number(++amount)});
        EXPECT_EQ(saved.ok, c.saved) << Texts(saved).toStdString();
        EXPECT_EQ(saved.DatabaseMessages(), c.saved ? 0 : 1) << Texts(saved).toStdString();
        const TReply held = two.bin->Next();
        EXPECT_TRUE(held.ok) << Texts(held).toStdString();
        if (!c.saved) {
            const TReply again =
                two.normal->Do({"save", "p2(2)", "Amount", QString::number(amount)});
            EXPECT_TRUE(again.ok) << Texts(again).toStdString();
        }
        EXPECT_EQ(two.Stored(0, 2, "Amount"), QString::number(amount));
    }
    EXPECT_EQ(two.Stored(0, 1, "Name"), "held");
}

// On a server a save waits for the other instance's row lock, then writes.
TEST(TwoInstancesPostgreSQL, ASaveWaitsForTheOthersLockedRow)
{
    TTwoInstances two(TBackend::PostgreSQL);
    two.bin->Send({"hold", "1500",
                   QStringLiteral("update %1 set Amount=99 where K0=3").arg(two.f.Table("P", 0))});
    QThread::msleep(300);
    const TReply saved = two.normal->Do({"save", "p3(3)", "Amount", "5"});
    EXPECT_TRUE(saved.ok) << Texts(saved).toStdString();
    EXPECT_TRUE(saved.messages.isEmpty()) << Texts(saved).toStdString();
    EXPECT_TRUE(two.bin->Next().ok);
    EXPECT_EQ(two.Stored(0, 3, "Amount"), "5");
}

// The server restarted between two commands of an instance: the next command
// shows the module's message once, the one after it works.
TEST(TwoInstancesPostgreSQL, AServerRestartCostsOneCommand)
{
    TOwnPostgres server;
    ASSERT_TRUE(server.Ok());
    TTwoInstances two(TBackend::PostgreSQL, server.ConnectString());
    const struct {
        bool bin;
        QStringList command;
    } cases[] = {
        {false, {"delete", "c101(101)"}},
        {false, {"save", "p3(3)", "Amount", "7"}},
        {false, {"list", "p1(1)"}},
        {true, {"restore", "c201(201)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.join(u' ').toStdString());
        ASSERT_TRUE(server.Restart());
        TInstance& instance = c.bin ? *two.bin : *two.normal;
        const TReply first = instance.Do(c.command);
        EXPECT_EQ(first.DatabaseMessages(), 1) << Texts(first).toStdString();
        const TReply second = instance.Do(c.command);
        EXPECT_TRUE(second.ok) << Texts(second).toStdString();
        EXPECT_EQ(second.DatabaseMessages(), 0) << Texts(second).toStdString();
    }
    // The test's own connection went with the last restart too.
    TDBQuery dropDeadConnection;
    two.f.Db.OpenQuery(two.f.ConnectString(), "select 1", {}, dropDeadConnection);
    EXPECT_EQ(two.Stored(1, 101, "RecFlag"), "1");
    EXPECT_EQ(two.Stored(0, 3, "Amount"), "7");
    EXPECT_EQ(two.Stored(1, 201, "RecFlag"), "0");
}

} // namespace
