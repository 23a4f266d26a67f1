// `skiff send` against `skiff receive`, both real processes, with the fault
// between them: a receiver killed or gone silent mid-piece, a sender stopped
// by a signal, a file in a folder the sender cannot write to, and a file past
// 4 GiB. Inside a network namespace of the test's own.
#include "SkiffTestNet.h"

#include "TestFiles.h"
#include "TestTiming.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

bool WaitUntil(const std::function<bool()>& condition, int ms = 120000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QThread::msleep(10);
    return condition();
}

// The sizes of the pieces a receiver holds so far, under their hidden names.
QList<qint64> HiddenSizes(const QString& folder)
{
    QList<qint64> sizes;
    for (const QFileInfo& file :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (file.fileName().startsWith(u'.'))
            sizes.append(file.size());
    }
    return sizes;
}

// The user's own files beside the file being sent, named like its pieces.
void WriteNeighbours(const TTestFolder& folder, const QString& file)
{
    for (int k = 0; k < 10; ++k)
        folder.WriteBytes(file + QString::number(k), "the user's own " + QByteArray::number(k));
}

// Sets an environment variable for the processes started while it lives.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, const QByteArray& value) : name_(name)
    {
        qputenv(name_, value);
    }
    ~TScopedEnvironment() { qunsetenv(name_); }

private:
    const char* name_;
};

const QStringList Started{"正在分解文件...", "分解成功", "正在发送文件..."};

struct TFaultCase {
    const char* what;
    enum { KillReceiver, SilenceReceiver, TerminateSender, InterruptSender } fault;
    const char* outcome; // how each piece ends, in the send log's last line
    const char* note;    // each piece's own line says why
};

class SenderUnderFault : public ::testing::TestWithParam<TFaultCase> {};

// Mid-piece, the fault strikes; `skiff send` ends with exit status 1, says for
// every piece how it ended and why, and leaves the folder of the file as it
// was. It ends within the longest wait it is given here, the answer wait (a
// cancel's is shorter), counted from the fault to the line in which it says
// so, with slack for a loaded machine; the default wait would be a minute.
TEST_P(SenderUnderFault, EndsEveryPieceAndSaysHow)
{
    const TFaultCase c = GetParam();
    TTestFolder folder;
    const QString file = folder.WriteBytes("out/data.bin", PatternBytes(64 << 20, 3));
    WriteNeighbours(folder, "out/data.bin");
    const TFolderState before = FolderState(folder.Path("out"));
    // A receiver gone silent is given up after a second instead of a minute.
    constexpr int AnswerWaitMs = 1000;
    TScopedEnvironment wait("SKIFF_ANSWER_WAIT_MS", QByteArray::number(AnswerWaitMs));

    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "3"});
    // Every piece under way: on a loaded machine one may start well after the others.
    ASSERT_TRUE(WaitUntil([&] {
        const QList<qint64> sizes = HiddenSizes(folder.Path("in"));
        return sizes.size() == 3 &&
               std::all_of(sizes.begin(), sizes.end(), [](qint64 size) { return size >= 65536; });
    })) << c.what
        << ": the pieces never began";

    QElapsedTimer elapsed;
    elapsed.start();
    switch (c.fault) {
    case TFaultCase::KillReceiver:
        receive.Signal(SIGKILL);
        break;
    case TFaultCase::SilenceReceiver:
        ASSERT_TRUE(receive.Stop());
        break;
    case TFaultCase::TerminateSender:
        ASSERT_TRUE(receive.Stop());
        send.Signal(SIGTERM);
        break;
    case TFaultCase::InterruptSender:
        ASSERT_TRUE(receive.Stop());
        send.Signal(SIGINT);
        break;
    }
    const QString last = QStringLiteral("发送未完成：第0、1、2块") + c.outcome;
    EXPECT_TRUE(send.WaitForLine(last)) << c.what << send.Out().join('\n').toStdString();
    EXPECT_LT(elapsed.elapsed(), AnswerWaitMs + LoadSlackMs) << c.what;
    EXPECT_EQ(send.Exit(30000), 1) << c.what << send.Err().toStdString();

    const QStringList out = send.Out();
    ASSERT_GE(out.size(), 7) << c.what << out.join('\n').toStdString();
    EXPECT_EQ(out.first(3), Started) << c.what;
    EXPECT_EQ(out.last(), last) << c.what;
    QStringList notes = out.mid(3, out.size() - 4);
    notes.sort();
    EXPECT_EQ(notes,
              QStringList({QStringLiteral("第0块：") + c.note, QStringLiteral("第1块：") + c.note,
                           QStringLiteral("第2块：") + c.note}))
        << c.what;
    EXPECT_EQ(FolderState(folder.Path("out")), before) << c.what;
    receive.Signal(SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SenderUnderFault,
    ::testing::Values(TFaultCase{"receiver killed", TFaultCase::KillReceiver, "失败", "连接已断开"},
                      TFaultCase{"receiver silent", TFaultCase::SilenceReceiver, "失败",
                                 "对方1秒没有应答"},
                      TFaultCase{"SIGTERM", TFaultCase::TerminateSender, "已取消",
                                 "对方没有确认取消，已断开连接"},
                      TFaultCase{"SIGINT", TFaultCase::InterruptSender, "已取消",
                                 "对方没有确认取消，已断开连接"}));

// A file in a folder mounted read-only (in a mount namespace of the sender's
// own) is sent whole: the sender writes nothing beside it.
TEST(SenderFolder, AReadOnlyFolderSendsWhole)
{
    TTestFolder folder;
    const QByteArray bytes = PatternBytes(3 << 20, 11);
    const QString file = folder.WriteBytes("out/报告.doc", bytes);
    WriteNeighbours(folder, "out/报告.doc");
    const TFolderState before = FolderState(folder.Path("out"));

    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    // The folder is made read-only, and shown to be so, before skiff starts.
    const QString readOnly = "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                             "! touch \"$0/probe\" 2>/dev/null && exec \"$@\"";
    TSkiff send({"-m", "--propagation", "private", "sh", "-c", readOnly, folder.Path("out"),
                 BinDir() + "skiff", "send", file, "--to", "127.0.0.1", "--pieces", "3"},
                "/usr/bin/unshare");
    EXPECT_EQ(send.Exit(), 0) << send.Err().toStdString();
    EXPECT_EQ(send.Out(), Started + QStringList{"发送成功"});
    EXPECT_EQ(receive.Exit(), 0);
    EXPECT_EQ(ReadAll(folder.Path("in/报告.doc")), bytes);
    EXPECT_EQ(FolderState(folder.Path("out")), before);
}

QByteArray Sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// A 5 GiB file in 3 pieces of about 1.7 GiB, each within the 32-bit piece
// size, arrives byte-identical. The file is sparse but for 1 MiB of patterned
// bytes at the start, the end, each piece's edges and the 2 GiB and 4 GiB
// marks, so a piece read from the wrong place shows in the hash. It takes
// minutes: this case runs by hand (ctest -L manual).
TEST(BigFile, FiveGiBInThreePiecesArriveByteIdentical)
{
    TTestFolder folder;
    constexpr qint64 size = qint64(5) << 30;
    const QString file = folder.Path("out/big.bin");
    QDir().mkpath(folder.Path("out"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.resize(size));
        const qint64 edge1 = size / 3 + 1; // 5 GiB = 3 × 1789569706 + 2
        const qint64 edge2 = 2 * edge1;
        quint32 seed = 1;
        for (qint64 at : {qint64(0), edge1 - (1 << 19), edge2 - (1 << 19), (qint64(1) << 31) - 7,
                          (qint64(1) << 32) - (1 << 19), size - (1 << 20)}) {
            ASSERT_TRUE(out.seek(at));
            ASSERT_EQ(out.write(PatternBytes(1 << 20, seed++)), 1 << 20);
        }
    }
    ASSERT_EQ(QFileInfo(file).size(), size);

    QElapsedTimer elapsed;
    elapsed.start();
    TSkiff receive({"receive", "--folder", folder.Path("in")});
    ASSERT_TRUE(receive.WaitForLine("==接收服务开始..."));
    TSkiff send({"send", file, "--to", "127.0.0.1", "--pieces", "3"});
    EXPECT_EQ(send.Exit(3600000), 0) << send.Err().toStdString();
    EXPECT_EQ(receive.Exit(3600000), 0) << receive.Err().toStdString();
    const double sent = elapsed.nsecsElapsed() / 1e9;
    EXPECT_EQ(send.Out(), Started + QStringList{"发送成功"});
    const QString received = folder.Path("in/big.bin");
    ASSERT_EQ(QFileInfo(received).size(), size);
    EXPECT_EQ(Sha256(received), Sha256(file));
    std::printf("5 GiB in 3 pieces: sent and merged in %.0f s, %.0f s in all with the hashes\n",
                sent, elapsed.nsecsElapsed() / 1e9);
}

} // namespace
