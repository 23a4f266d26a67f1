// The receiving server over loopback, driven by raw clients on threads of
// their own while this thread runs the event loop (the merge check and the
// log lines run here, as in the program's main thread).
#include "Gbk.h"
#include "PieceFiles.h"
#include "RawSkiffClient.h"
#include "RawSockets.h"
#include "SkiffBytes.h"
#include "SkiffServerLog.h"
#include "TFileServer.h"
#include "TFileServerThread.h"
#include "TLogCapture.h"
#include "TestFiles.h"
#include "TestTiming.h"
#include "uPieces.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using SkiffBytes::Pattern;

namespace {

// Longer than the raw client's 20000 ms limit on one wait, so a client that cannot connect still
// ends within one pump.
constexpr int DeadlineMs = 30000;

// Hidden entries must be listed, because pieces and temporary files have names that start with a
// dot. Sorting lets a test compare the result with a literal list.
QStringList FilesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// What a round of `peer` left of the file `name` in the folder: its pieces,
// under hidden names, by index.
QMap<int, QByteArray> LeftPieces(const QString& folder, const QString& name,
                                 const QString& peer = "127.0.0.1")
{
    QMap<int, QByteArray> pieces;
    const QString prefix = "." + name + "." + peer + "-";
    for (const QString& file : FilesIn(folder)) {
        // The index is the last character alone, so this works for pieces 0 to 9. Two files with
        // the same index would share one entry, which a caller can notice by comparing counts with
        // FilesIn.
        if (file.startsWith(prefix) && file.contains(".piece"))
            pieces.insert(file.back().digitValue(), ReadAll(folder + '/' + file));
    }
    return pieces;
}

// Runs the server's share of the work on this thread until the condition holds. The condition is
// tested before the deadline, so one that came true during the last turn still counts. With a
// condition that is never true it simply runs the loop for the given time.
bool PumpUntil(const std::function<bool()>& done, int ms = DeadlineMs)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return true;
}

// Starts a server on a fresh folder for each test and records its signals: log lines, ended
// connections and ended files. These records are plain members, so tests read them on this thread,
// between or during pumps, and not from the client threads.
class FileServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = root_.Path("MyFiles");
        ASSERT_TRUE(QDir().mkpath(folder_));
        QObject::connect(&server_, &TFileServer::ReceiveLog,
                         [this](const QString& line) { log_ << line; });
        QObject::connect(&server_, &TFileServer::ConnectionEnded, [this] { ++ended_; });
        QObject::connect(&server_, &TFileServer::FileEnded,
                         [this](const QString& name, bool whole) {
                             fileEnds_ << Ends{{name, whole}};
                         });
        // Port 0 lets the system choose a free port, which Port() then gives to the clients.
        ASSERT_TRUE(server_.Start(folder_, 0, QHostAddress::LocalHost));
        ASSERT_NE(server_.Port(), 0);
    }

    // Splits `bytes` as a sender would and gives the pieces for raw clients.
    std::vector<TRawPiece> Pieces(const QString& name, const QByteArray& bytes, int count,
                                  quint16 port = 0)
    {
        // The pieces are read back into memory below, so a later call with the same name may
        // overwrite these files without changing pieces already returned.
        const QString file = root_.WriteBytes("send/" + name, bytes);
        EXPECT_TRUE(WritePieceFiles(file, count));
        std::vector<TRawPiece> pieces;
        for (int k = 0; k < count; ++k) {
            TRawPiece piece;
            piece.port = port ? port : server_.Port();
            // For piece 1 of "x.txt" this gives "x.txt1". The bytes are UTF-8, which equals GBK
            // only for ASCII, so tests with other characters replace the name with GBK bytes.
            piece.name = (name + QString::number(k)).toUtf8();
            piece.count = count;
            piece.bytes = ReadAll(PiecePath(file, k));
            pieces.push_back(piece);
        }
        return pieces;
    }

    // Sends all pieces at once, each from a thread of its own, and runs the
    // event loop until every client is done and as many connections ended.
    std::vector<TRawResult> Send(const std::vector<TRawPiece>& pieces, int connections = -1)
    {
        // Sized before the threads start, because each of them writes to its own element and the
        // vector must not move.
        std::vector<TRawResult> results(pieces.size());
        std::atomic<int> done = 0;
        std::vector<std::thread> threads;
        // Read before any client starts, so that connections ended by earlier sends are not
        // counted.
        const int endedBefore = ended_;
        for (size_t i = 0; i < pieces.size(); ++i) {
            threads.emplace_back([&, i] {
                results[i] = SendRawPiece(pieces[i]);
                ++done;
            });
        }
        // A caller passes its own number when more connections end than it sends here, or 0 when
        // the pieces go to another server, whose endings this fixture does not see.
        const int expected = connections < 0 ? static_cast<int>(pieces.size()) : connections;
        // The merges started by these connections end too.
        EXPECT_TRUE(PumpUntil([&] {
            return done == static_cast<int>(pieces.size()) && ended_ - endedBefore >= expected &&
                   server_.RunningMerges() == 0;
        })) << "clients done: "
            << done << ", connections ended: " << ended_ - endedBefore;
        // Reached even after a timeout, since the check above does not return: destroying a thread
        // that was not joined would end the whole process.
        for (std::thread& t : threads)
            t.join();
        return results;
    }

    // Runs `work` on a thread while the event loop runs here.
    bool OnThread(const std::function<bool()>& work, int connections)
    {
        std::atomic<bool> done = false;
        bool result = false;
        const int endedBefore = ended_;
        std::thread t([&] {
            // The plain result is written before the atomic flag is set and read after the join,
            // so the two threads never touch it at once.
            result = work();
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done && ended_ - endedBefore >= connections; }));
        t.join();
        return result;
    }

    // The receive log of one file that arrived whole, in order: received, merging, merged.
    const QStringList Merged = {"成功接收", "正在合并文件...", "合并成功"};

    TTestFolder root_;
    QString folder_;
    TFileServer server_;
    QStringList log_;
    using Ends = QList<std::pair<QString, bool>>;
    // One entry per ended file: its name, and whether it was received and merged whole.
    Ends fileEnds_;
    int ended_ = 0;
};

// Each piece has about 3333 bytes: 1024 go as 1005, twice 1024 as 1007 and the last 261 or so as
// 1009. That gives the answers 1006, 1008, 1008 and 1010 after the three opening ones.
TEST_F(FileServer, ThreePiecesAreMergedByteIdentical)
{
    const QByteArray bytes = Pattern(10000, 3);
    const std::vector<TRawResult> results = Send(Pieces("x.txt", bytes, 3));
    for (const TRawResult& r : results) {
        EXPECT_EQ(r.answers,
                  (QStringList{"PorxyOK", "1002", "1004", "1006", "1008", "1008", "1010"}));
    }
    EXPECT_EQ(log_, Merged);
    EXPECT_EQ(fileEnds_, (Ends{{"x.txt", true}}));
    EXPECT_EQ(ReadAll(folder_ + "/x.txt"), bytes);
    EXPECT_EQ(FilesIn(folder_), QStringList{"x.txt"}) << "pieces deleted, nothing else left";
    EXPECT_EQ(server_.RunningConnections(), 0);
}

// A connection that never announces a piece must leave no trace in the receive log, neither before
// a file nor after one. Each stray is waited for until its connection has ended, so the log checks
// that follow see its full effect.
TEST_F(FileServer, StrayConnectionsNeitherMergeNorCount)
{
    // Before any file: a peer that closes at once, one that closes after
    // "PorxyOK", one that sends something unreadable.
    const quint16 port = server_.Port();
    EXPECT_TRUE(OnThread(
        [port] { return ConnectWriteAndWaitForClose(port, "GET / HTTP/1.0\r\n\r\n", DeadlineMs); },
        1));
    EXPECT_TRUE(OnThread(
        [port] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (!s.waitForConnected(DeadlineMs) || s.write(SkiffBytes::Raw({5, 1, 0})) != 3 ||
                !s.waitForReadyRead(DeadlineMs))
                return false;
            const bool opened = s.readAll() == "PorxyOK";
            s.disconnectFromHost();
            return opened;
        },
        1));
    // The socket goes out of scope right after connecting, so the server sees a peer that leaves
    // without a byte.
    EXPECT_TRUE(OnThread(
        [port] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(DeadlineMs);
        },
        1));
    EXPECT_EQ(log_, QStringList());

    // A one-piece file then arrives whole, and a stray after its merge
    // merges nothing a second time.
    const QByteArray bytes = Pattern(3000, 5);
    Send(Pieces("one.bin", bytes, 1));
    EXPECT_EQ(log_, Merged);
    // The file is already stored here. A server that looked for finished files whenever a
    // connection ended would log a second merge now.
    EXPECT_TRUE(OnThread([port] { return ConnectWriteAndWaitForClose(port, "x", DeadlineMs); }, 1));
    EXPECT_EQ(log_, Merged);
    EXPECT_EQ(ReadAll(folder_ + "/one.bin"), bytes);
    EXPECT_EQ(FilesIn(folder_), QStringList{"one.bin"});
}

// Piece 0 arrives whole and piece 1 stops after its first block in one of three ways. The file
// must then end once as not whole, with a single log line that names it and says that the pieces
// were deleted.
TEST_F(FileServer, APieceNotReceivedWholeStopsTheMergeAndTheLogSaysSo)
{
    struct TCase {
        const char* name;
        TRawEnd end;
        QStringList answers;
        bool closedByReceiver;
    };
    // Each piece has 2500 bytes, so all three cases stop with 1024 of them sent. A cut connection
    // gets no further answer, and closedByReceiver stays false because the client itself drops the
    // link.
    const TCase cases[] = {
        {"cancelled", TRawEnd::Cancel, {"PorxyOK", "1002", "1004", "1006", "9002"}, true},
        {"sender failed", TRawEnd::Fail, {"PorxyOK", "1002", "1004", "1006", "9004"}, true},
        {"connection cut", TRawEnd::Close, {"PorxyOK", "1002", "1004", "1006"}, false},
    };
    for (const TCase& c : cases) {
        log_.clear();
        fileEnds_.clear();
        // The enum value gives each case a file name of its own, c1.bin to c3.bin, so no case can
        // meet a round of the one before.
        const QString name = QStringLiteral("c%1.bin").arg(static_cast<int>(c.end));
        const QByteArray bytes = Pattern(5000, 11);
        std::vector<TRawPiece> pieces = Pieces(name, bytes, 2);
        pieces[1].end = c.end;
        const std::vector<TRawResult> results = Send(pieces);
        EXPECT_EQ(results[1].answers, c.answers) << c.name;
        EXPECT_EQ(results[1].closedByReceiver, c.closedByReceiver) << c.name;
        ASSERT_EQ(log_.size(), 1) << c.name << ": " << log_.join(" / ").toStdString();
        EXPECT_TRUE(log_[0].contains("未完整接收") && log_[0].contains(name))
            << log_[0].toStdString();
        EXPECT_EQ(fileEnds_, (Ends{{name, false}})) << c.name;
        EXPECT_FALSE(QFileInfo::exists(folder_ + '/' + name)) << c.name;
        // A new attempt is a new round: the pieces of this one, the whole
        // one and the part of the other, can never be used and are gone.
        EXPECT_TRUE(log_[0].contains("已删除")) << log_[0].toStdString();
        EXPECT_EQ(FilesIn(folder_), QStringList()) << c.name;
    }
}

// Two rounds from the same peer are open together, so pieces must be matched to their file by name
// and not by the order of arrival.
TEST_F(FileServer, TwoFilesSentAtOnceBothArriveWhole)
{
    const QByteArray a = Pattern(10000, 21);
    const QByteArray b = Pattern(5000, 22);
    std::vector<TRawPiece> pieces = Pieces("a.bin", a, 3);
    const std::vector<TRawPiece> others = Pieces("b.bin", b, 2);
    // Interleaved: a0 b0 a1 b1 a2, all under way together.
    pieces.insert(pieces.begin() + 1, others[0]);
    // The first insertion has moved a1 to index 2, so b1 goes in at 3.
    pieces.insert(pieces.begin() + 3, others[1]);
    Send(pieces);
    EXPECT_EQ(ReadAll(folder_ + "/a.bin"), a);
    EXPECT_EQ(ReadAll(folder_ + "/b.bin"), b);
    EXPECT_EQ(FilesIn(folder_), (QStringList{"a.bin", "b.bin"}));
    // The two merges may finish in either order and their lines may mix, so lines are counted
    // instead of compared as a sequence.
    EXPECT_EQ(log_.count("成功接收"), 2);
    EXPECT_EQ(log_.count("正在合并文件..."), 2);
    EXPECT_EQ(log_.count("合并成功"), 2);
    EXPECT_EQ(log_.size(), 6);
    EXPECT_EQ(fileEnds_.size(), 2);
    EXPECT_TRUE(fileEnds_.contains({"a.bin", true}) && fileEnds_.contains({"b.bin", true}));
}

// Files that were there before must keep their content, whether they are called like the new file
// or like one of its pieces. A taken name gets the next free number, and an extra log line tells
// the user about it.
TEST_F(FileServer, NothingAlreadyInTheFolderIsEverTouched)
{
    struct TCase {
        const char* name;
        QStringList existing; // files there before, each holding its own name
        QString sent;
        QString stored;
        QStringList log;
    };
    const TCase cases[] = {
        {"files named like the pieces", {"notes0", "notes1"}, "notes", "notes", Merged},
        {"the name taken",
         {"notes.txt", "notes.txt1"},
         "notes.txt",
         "notes (2).txt",
         Merged + QStringList{"同名文件已存在，文件“notes.txt”保存为“notes (2).txt”"}},
        {"the name and the next taken",
         {"a.bin", "a (2).bin"},
         "a.bin",
         "a (3).bin",
         Merged + QStringList{"同名文件已存在，文件“a.bin”保存为“a (3).bin”"}},
    };
    for (const TCase& c : cases) {
        TTestFolder root;
        const QString folder = root.Path("In");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Each old file contains its own name, so an overwritten or swapped one shows up when it
        // is read back.
        for (const QString& name : c.existing)
            root.WriteBytes("In/" + name, name.toUtf8());
        TFileServer server;
        QStringList log;
        QObject::connect(&server, &TFileServer::ReceiveLog,
                         [&log](const QString& line) { log << line; });
        bool ended = false;
        QObject::connect(&server, &TFileServer::FileEnded, [&ended] { ended = true; });
        ASSERT_TRUE(server.Start(folder, 0, QHostAddress::LocalHost));
        const QByteArray bytes = Pattern(5000, 17);
        // These pieces go to the local server, while the fixture counts only its own server's
        // connections. Hence 0 here and the separate wait for FileEnded.
        Send(Pieces(c.sent, bytes, 2, server.Port()), 0);
        ASSERT_TRUE(PumpUntil([&] { return ended; })) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(ReadAll(folder + '/' + c.stored), bytes) << c.name;
        for (const QString& name : c.existing)
            EXPECT_EQ(ReadAll(folder + '/' + name), name.toUtf8()) << c.name;
        // Exactly one file more than before also means that no piece and no temporary file was
        // left behind.
        EXPECT_EQ(FilesIn(folder).size(), c.existing.size() + 1) << c.name;
    }
}

// The name alone does not identify a round: two peers may send "same.bin" with different content,
// and their pieces must not be mixed.
TEST_F(FileServer, TwoPeersSendingTheSameNameAtOnceBothArriveWhole)
{
    const QByteArray a = Pattern(9000, 51);
    const QByteArray b = Pattern(7000, 52);
    std::vector<TRawPiece> pieces = Pieces("same.bin", a, 3);
    // Writes the same local files again with other bytes; the first set was already read into
    // memory.
    std::vector<TRawPiece> others = Pieces("same.bin", b, 3);
    for (TRawPiece& piece : others)
        piece.source = "127.0.0.2";
    // Interleaved and all under way together.
    for (int k = 2; k >= 0; --k)
        pieces.insert(pieces.begin() + k + 1, others[k]);
    // The insertions ran from the last piece down, so each left the earlier positions unmoved: a0
    // b0 a1 b1 a2 b2.
    Send(pieces);
    ASSERT_TRUE(PumpUntil([&] { return fileEnds_.size() == 2; }));
    // Which peer gets the plain name depends on whose file is stored first, so both outcomes are
    // accepted.
    const QByteArray first = ReadAll(folder_ + "/same.bin");
    const QByteArray second = ReadAll(folder_ + "/same (2).bin");
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
    // The name with the number sorts first, because a space comes before a dot.
    EXPECT_EQ(FilesIn(folder_), (QStringList{"same (2).bin", "same.bin"}));
    EXPECT_EQ(log_.count("合并成功"), 2);
}

// While one round for a name is open, the same peer cannot send a piece again that is already on
// its way, yet another peer can use the name. The first round must come through this unharmed and
// finish.
TEST_F(FileServer, APeersSecondRoundForARunningNameIsRefused)
{
    const QByteArray bytes = Pattern(5000, 61);
    std::atomic<bool> release = false;
    std::atomic<bool> holding = false;
    std::vector<TRawPiece> first = Pieces("run.bin", bytes, 2);
    first[0].holdUntil = &release;
    first[0].holding = &holding;
    std::vector<TRawResult> results(1);
    std::thread holder([&] { results[0] = SendRawPiece(first[0]); });
    // The flag turns true after the first block was sent and its answer awaited, so piece 0 is
    // under way before the second attempt begins.
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    // Piece 0 again from the same peer: refused. From another peer: taken.
    std::vector<TRawPiece> again = Pieces("run.bin", bytes, 2);
    const TRawResult refused = Send({again[0]})[0];
    // Both the announcement (1003) and the first block (1005) are answered 9005. Only the first
    // four answers are compared, since the client still sends one more message.
    EXPECT_EQ(refused.answers.mid(0, 4), (QStringList{"PorxyOK", "1002", "9005", "9005"}));
    again[0].source = "127.0.0.2";
    // value(2) gives an empty string when an answer is missing, so a short exchange fails the
    // check instead of reading past the list.
    EXPECT_EQ(Send({again[0]})[0].answers.value(2), "1004");
    release = true;
    // One piece is sent here but two connections must end: this one and the held one that was just
    // released.
    Send({first[1]}, 2);
    holder.join();
    EXPECT_EQ(results[0].answers.last(), "1010");
    // The other peer's round for this name is still short of a piece and may end too, so the test
    // looks for the whole entry instead of comparing the list.
    ASSERT_TRUE(PumpUntil([&] { return fileEnds_.contains({"run.bin", true}); }));
    EXPECT_EQ(ReadAll(folder_ + "/run.bin"), bytes);
}

// A stored name may have at most 255 bytes. The first case fills that exactly and must stay as it
// is; the second passes it only once its GBK bytes have become UTF-8.
TEST_F(FileServer, LongNamesAreReceivedShortenedWhenTheyMustBe)
{
    struct TCase {
        const char* name;
        QByteArray wire; // the file's name as the sender's GBK bytes
        QString stored;
        QStringList log;
    };
    const QString han(130, QChar(0x6587)); // 260 bytes in GBK, 390 in UTF-8
    // Each of these characters takes 3 bytes in UTF-8: 83 of them and ".txt" make 253 bytes, while
    // 84 would make 256. The extension is kept and the stem is cut at a whole character.
    const QString kept = han.left(83) + ".txt";
    const TCase cases[] = {
        {"255 bytes", QByteArray(251, 'n') + ".txt", QString(251, 'n') + ".txt", Merged},
        {"GBK that grows in UTF-8", Gbk::encode(han + ".txt"), kept,
         Merged + QStringList{"名称过长，文件“" + han + ".txt”保存为“" + kept + "”"}},
    };
    for (const TCase& c : cases) {
        log_.clear();
        fileEnds_.clear();
        const QByteArray bytes = Pattern(3000, 71);
        // The local files get a short name, because the sender's folder could not hold the long
        // ones with an index added. Only the name on the wire is long.
        std::vector<TRawPiece> pieces = Pieces("long", bytes, 2);
        for (int k = 0; k < 2; ++k)
            pieces[k].name = c.wire + QByteArray::number(k);
        Send(pieces);
        ASSERT_TRUE(PumpUntil([&] { return !fileEnds_.isEmpty(); })) << c.name;
        EXPECT_EQ(log_, c.log) << c.name;
        EXPECT_EQ(ReadAll(folder_ + '/' + c.stored), bytes) << c.name;
        // With the stored file removed, anything still in the folder would be a leftover piece or
        // temporary file.
        QFile::remove(folder_ + '/' + c.stored);
        EXPECT_EQ(FilesIn(folder_), QStringList()) << c.name;
    }
}

// TCP keeps no message boundaries, so the server must put headers and blocks together from
// whatever parts arrive. The relay forces such parts, down to single bytes.
TEST_F(FileServer, MessagesCutIntoSmallWritesStillGiveTheFile)
{
    struct TCase {
        const char* name;
        std::function<int()> chunk;
    };
    // The fixed seed repeats the same sequence of sizes, though the two connections share it in
    // whatever order their data arrives.
    QRandomGenerator random(77);
    const TCase cases[] = {
        {"one byte", [] { return 1; }},
        {"random sizes", [&random] { return random.bounded(1, 60); }},
    };
    for (const TCase& c : cases) {
        log_.clear();
        fileEnds_.clear();
        TCuttingRelay relay(server_.Port(), c.chunk);
        const QByteArray bytes = Pattern(5000, 31);
        const QString name = c.name[0] == 'o' ? "one.bin" : "random.bin";
        const std::vector<TRawResult> results = Send(Pieces(name, bytes, 2, relay.Port()));
        for (const TRawResult& r : results) {
            // Each piece has 2500 bytes: 1024 as 1005, 1024 as 1007 and 452 as 1009.
            EXPECT_EQ(r.answers, (QStringList{"PorxyOK", "1002", "1004", "1006", "1008", "1010"}))
                << c.name;
        }
        EXPECT_EQ(log_, Merged) << c.name;
        EXPECT_EQ(ReadAll(folder_ + '/' + name), bytes) << c.name;
        // Far more writes than messages went towards the server.
        EXPECT_GT(relay.WritesToTarget(), 80) << c.name;
    }
}

// Covers the limit on all connections together: those beyond it are closed, places that become
// free are used again, and the log stays short. After the idle peers have left, the server must
// still take a normal file.
TEST_F(FileServer, ConnectionsBeyondTheLimitAreClosedAtOnceAndReportedOncePerMinute)
{
    const quint16 port = server_.Port();
    // 80 idle connections, then 70 more while the first ones are still
    // there, from five addresses in turn: the total is reached before any
    // address's share. Opens `count` idle connections; returns how many the
    // server closed once it has taken them all in, and has served them a while.
    const char* sources[] = {"127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"};
    // Connecting is left to a thread so that the event loop can take the connections in meanwhile.
    // The descriptors are collected in the caller's vector, and the caller closes them later.
    const auto idlePeers = [&](int count, int running, std::vector<int>& fds) {
        std::atomic<bool> connected = false;
        std::thread t([&] {
            for (int i = 0; i < count; ++i)
                fds.push_back(ConnectRaw(port, sources[i % 5]));
            connected = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return connected.load(); }));
        t.join();
        const auto closed = [&fds] {
            return std::count_if(fds.begin(), fds.end(), [](int fd) { return ClosedByPeer(fd); });
        };
        EXPECT_TRUE(PumpUntil([&] {
            return server_.RunningConnections() == running && closed() >= count - running;
        }));
        // Runs the loop a little longer, so that a connection closed late is still counted and the
        // exact number can be compared by the caller.
        PumpUntil([] { return false; }, 200);
        return closed();
    };
    std::vector<int> first;
    // With 80 connections over five addresses no address has more than 16, which is just its
    // share, so the 16 refusals can only come from the total of 64.
    EXPECT_EQ(idlePeers(80, TFileServer::MaxConnections, first), 80 - TFileServer::MaxConnections);
    EXPECT_EQ(server_.RunningConnections(), TFileServer::MaxConnections);
    // One line per refused address, naming it.
    const qsizetype reported = log_.size();
    ASSERT_GE(reported, 1);
    ASSERT_LE(reported, 5) << log_.join(" / ").toStdString();
    // The address looked for is a prefix of all five sources, so the check holds for each of them.
    for (const QString& line : std::as_const(log_))
        EXPECT_TRUE(line.startsWith("连接过多") && line.contains("127.0.0.1"))
            << line.toStdString();
    // Half of them give up; the places they leave are taken again.
    for (int i = 0; i < 32; ++i) {
        ::close(first[i]);
        // Marks the descriptor as closed. The number may be given to a new connection, which the
        // cleanup below would otherwise close by mistake.
        first[i] = -1;
    }
    ASSERT_TRUE(PumpUntil([&] { return server_.RunningConnections() == 32; }));
    std::vector<int> second;
    // 32 places are free, so 32 of the 70 are taken and 38 are closed.
    EXPECT_EQ(idlePeers(70, TFileServer::MaxConnections, second), 70 - 32);
    EXPECT_LE(log_.size(), 5) << "reported once a minute per peer, not per connection";
    // The idle peers give up; then a file still arrives.
    for (const std::vector<int>& fds : {first, second}) {
        // Refused connections are closed here as well: the server has ended its side, but the
        // descriptor is still open on this one.
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return server_.RunningConnections() == 0; }));
    log_.clear();
    const QByteArray bytes = Pattern(20000, 81);
    Send(Pieces("after.bin", bytes, 10));
    EXPECT_EQ(log_, Merged);
    EXPECT_EQ(ReadAll(folder_ + "/after.bin"), bytes);
}

// Limits also apply per host, once for connections and once for files in progress. In both parts
// one host uses up its share while a second host must be able to send a file as if it were alone.
TEST_F(FileServer, OneHostTakesOnlyItsShareAndOthersStillSend)
{
    const quint16 port = server_.Port();
    // 20 idle connections from one host: its share is taken, the rest closed
    // at once and reported once, naming it.
    std::vector<int> idle;
    // 16 of the 20 are kept and 4 are closed, all of them from one address, so a single log line
    // is expected.
    for (int i = 0; i < 20; ++i)
        idle.push_back(ConnectRaw(port, "127.0.0.2"));
    const auto closed = [&idle] {
        return std::count_if(idle.begin(), idle.end(), [](int fd) { return ClosedByPeer(fd); });
    };
    ASSERT_TRUE(PumpUntil([&] {
        return server_.RunningConnections() == TFileServer::MaxConnectionsPerPeer &&
               closed() == 20 - TFileServer::MaxConnectionsPerPeer;
    }));
    ASSERT_EQ(log_.size(), 1) << log_.join(" / ").toStdString();
    EXPECT_TRUE(log_[0].startsWith("连接过多") && log_[0].contains("127.0.0.2"))
        << log_[0].toStdString();
    // Another host's file of ten pieces arrives whole meanwhile.
    log_.clear();
    const QByteArray bytes = Pattern(30000, 83);
    // Ten pieces mean ten connections at once, which fits within the second host's own share of
    // 16.
    Send(Pieces("other.bin", bytes, 10));
    EXPECT_EQ(log_, Merged);
    EXPECT_EQ(ReadAll(folder_ + "/other.bin"), bytes);
    for (int fd : idle)
        ::close(fd);
    ASSERT_TRUE(PumpUntil([&] { return server_.RunningConnections() == 0; }));

    // Rounds: one host holds its share of files half sent; its next file is
    // refused, once in the log, while another host's file still arrives.
    log_.clear();
    const QByteArray small = Pattern(3000, 84);
    // Sized once and never changed, because the client threads keep pointers to these flags until
    // they are joined.
    std::vector<std::atomic<bool>> release(TReceiveState::MaxRoundsPerPeer);
    std::vector<std::atomic<bool>> holding(TReceiveState::MaxRoundsPerPeer);
    std::vector<std::thread> holders;
    for (int i = 0; i < TReceiveState::MaxRoundsPerPeer; ++i) {
        // Only piece 0 of 2 is sent, so the round cannot complete even if its piece does.
        TRawPiece piece = Pieces("share" + QString::number(i), small, 2)[0];
        piece.source = "127.0.0.2";
        piece.holdUntil = &release[i];
        piece.holding = &holding[i];
        // The piece is captured by value, since the loop variable is gone before the thread has
        // finished with it.
        holders.emplace_back([piece] { SendRawPiece(piece); });
    }
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(holding.begin(), holding.end(), [](const auto& h) { return h.load(); });
    }));
    std::vector<TRawPiece> more = Pieces("more.bin", small, 1);
    more[0].source = "127.0.0.2";
    // Each attempt still gets its 1003 answered, so the host has connections left and it is the
    // limit on files that refuses it. Three refusals must give one log line.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Send(more)[0].answers.value(2), "9005");
    ASSERT_EQ(log_.size(), 1) << log_.join(" / ").toStdString();
    EXPECT_TRUE(log_[0].startsWith("拒绝来自127.0.0.2的文件块")) << log_[0].toStdString();
    log_.clear();
    // Without a source the client connects from the default loopback address, which counts as
    // another host with no file open.
    more[0].source.clear();
    Send(more);
    EXPECT_EQ(log_, Merged);
    EXPECT_EQ(ReadAll(folder_ + "/more.bin"), small);
    // The held clients wait for these flags without a time limit, so all must be released before
    // the threads can be joined.
    for (std::atomic<bool>& r : release)
        r = true;
    ASSERT_TRUE(PumpUntil([&] { return server_.RunningConnections() == 0; }));
    for (std::thread& t : holders)
        t.join();
}

// Refusals write one line of the server's log each, with what the receive
// log leaves out: the peer's port, the code refused and the reason.
TEST_F(FileServer, RefusalsAreLoggedWithThePeersPort)
{
    const QString category = "shell.skiff.server";
    {
        // The capture is limited to this block, so the lines of the idle connections do not mix
        // with those of the refused name below.
        TLogCapture log;
        std::vector<int> idle;
        for (int i = 0; i < TFileServer::MaxConnectionsPerPeer; ++i)
            idle.push_back(ConnectRaw(server_.Port(), "127.0.0.3"));
        ASSERT_TRUE(PumpUntil(
            [&] { return server_.RunningConnections() == TFileServer::MaxConnectionsPerPeer; }));
        // The 17th connection from one address whose share is 16. The handshake is completed by
        // the system before the server decides, so connecting succeeds and the close comes after
        // it.
        const int beyond = ConnectRaw(server_.Port(), "127.0.0.3");
        // The client's own port is chosen by the system, so it has to be asked for before it can
        // be expected in the log line.
        sockaddr_in own{};
        socklen_t length = sizeof own;
        ASSERT_EQ(::getsockname(beyond, reinterpret_cast<sockaddr*>(&own), &length), 0);
        ASSERT_TRUE(PumpUntil([&] { return ClosedByPeer(beyond); }));
        const QStringList lines = log.Texts(category, QtInfoMsg);
        ASSERT_EQ(lines.size(), 1) << log.Dump().toStdString();
        EXPECT_TRUE(lines[0].startsWith(
            QString("closed a connection from 127.0.0.3:%1 at once: 16 connections running, 16 "
                    "of them from 127.0.0.3")
                .arg(ntohs(own.sin_port))))
            << lines[0].toStdString();
        ::close(beyond);
        for (int fd : idle)
            ::close(fd);
        ASSERT_TRUE(PumpUntil([&] { return server_.RunningConnections() == 0; }));
    }
    TLogCapture log;
    // The content does not matter here. The name ".." is refused when the piece is announced, so
    // the answer at index 2 is already 9005.
    std::vector<TRawPiece> pieces = Pieces("hostile", Pattern(1500, 45), 1);
    pieces[0].name = "..";
    EXPECT_EQ(Send(pieces)[0].answers.value(2), "9005");
    const QStringList lines = log.Texts(category, QtInfoMsg);
    ASSERT_EQ(lines.size(), 1) << log.Dump().toStdString();
    EXPECT_TRUE(lines[0].startsWith("answered 9005 to 1003 from 127.0.0.1:"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("piece .. -- 文件名不可用")) << lines[0].toStdString();
}

// With no logging rules set, a refusal must appear in the receive log, which the user sees, but
// must add nothing to the server's own log.
TEST_F(FileServer, WithoutRulesTheServerWritesNothingBelowWarnings)
{
    // Rules from the environment would change which levels are enabled, and the defaults could not
    // be tested.
    if (TLogCapture::RulesFromEnvironment())
        GTEST_SKIP() << "QT_LOGGING_RULES or QT_LOGGING_CONF is set";
    EXPECT_TRUE(lcSkiffServer().isWarningEnabled());
    EXPECT_FALSE(lcSkiffServer().isInfoEnabled());
    EXPECT_FALSE(lcSkiffServer().isDebugEnabled());
    TLogCapture log(TLogCapture::Rules::Default);
    std::vector<TRawPiece> pieces = Pieces("hostile", Pattern(1500, 45), 1);
    pieces[0].name = "..";
    EXPECT_EQ(Send(pieces)[0].answers.value(2), "9005");
    EXPECT_EQ(log_, QStringList{"拒绝来自127.0.0.1的文件块：文件名不可用"});
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Dump().toStdString();
}

// A limit on silence alone would not be enough: this peer sends something every 150 ms, within the
// wait of 300 ms, but never any piece data. The server must close it all the same.
TEST_F(FileServer, APeerSendingNowAndThenCannotHoldAConnection)
{
    constexpr int WaitMs = 300;
    server_.SetWaitMs(WaitMs);
    struct TCase {
        const char* name;
        std::function<QByteArray(int)> drip; // what goes out at turn i, each within the wait
    };
    const QByteArray start = SkiffBytes::Message(1001);
    // The first case walks through the 20 bytes of one message and starts again, so turn 21 sends
    // the second byte once more. The second case repeats complete messages that bring no piece any
    // further.
    const TCase cases[] = {
        {"one byte at a time", [&](int i) { return start.mid(i % start.size(), 1); }},
        {"whole messages, never piece data", [&](int) { return start; }},
    };
    const quint16 port = server_.Port();
    for (const TCase& c : cases) {
        std::atomic<bool> done = false;
        qint64 heldMs = -1;
        std::thread peer([&] {
            const int fd = ConnectRaw(port);
            QElapsedTimer held;
            // Up to 400 turns of 150 ms make about 60 seconds, far more than the time allowed
            // below.
            held.start();
            // It would go on for a minute.
            for (int i = 0; i < 400 && !ClosedByPeer(fd); ++i) {
                // The server may close between the check and the send. MSG_NOSIGNAL turns that
                // into an error return, where a signal would end the test program.
                const QByteArray bytes = c.drip(i);
                ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
                QThread::msleep(WaitMs / 2);
            }
            // Stays -1 when the turns ran out with the connection still open, which the first
            // check below reports as never closed.
            heldMs = ClosedByPeer(fd) ? held.elapsed() : -1;
            ::close(fd);
            done = true;
        });
        // Twice the longest time the peer can take, so the thread has ended by itself before the
        // join.
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 120000)) << c.name;
        peer.join();
        EXPECT_GE(heldMs, 0) << c.name << ": never closed";
        // The longest the server is told to wait here, with slack for a loaded
        // machine: held for the minute, the peer would be over it many times.
        EXPECT_LE(heldMs, TFileServerThread::DataWaits * WaitMs + LoadSlackMs) << c.name;
    }
    EXPECT_EQ(server_.RunningConnections(), 0);
}

// Fills every place for files in progress, then shows that giving up one of them makes room again.
// The other held pieces stay under way throughout, so the later file can only use the place that
// was freed.
TEST_F(FileServer, AtMostMaxRoundsAndAForsakenRoundIsForgottenAfterTheWait)
{
    const QByteArray bytes = Pattern(3000, 91);
    // Piece 0 of each of 32 files comes and is held after its first block.
    std::vector<std::atomic<bool>> release(TReceiveState::MaxRounds);
    std::vector<std::atomic<bool>> holding(TReceiveState::MaxRounds);
    std::vector<std::thread> holders;
    for (int i = 0; i < TReceiveState::MaxRounds; ++i) {
        TRawPiece piece = Pieces("held" + QString::number(i), bytes, 2)[0];
        // Each host its share: together they fill every place.
        piece.source = QStringLiteral("127.0.0.%1").arg(10 + i / TReceiveState::MaxRoundsPerPeer);
        piece.holdUntil = &release[i];
        piece.holding = &holding[i];
        holders.emplace_back([piece] { SendRawPiece(piece); });
    }
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(holding.begin(), holding.end(), [](const auto& h) { return h.load(); });
    }));
    // No 33rd round, from this peer or another.
    std::vector<TRawPiece> late = Pieces("late.bin", bytes, 1);
    EXPECT_EQ(Send(late)[0].answers.value(2), "9005");
    late[0].source = "127.0.0.2";
    EXPECT_EQ(Send(late)[0].answers.value(2), "9005");
    EXPECT_EQ(log_.size(), 2) << "each refused peer once";
    log_.clear();
    // One held piece ends whole: its round, still short of its other piece,
    // is forgotten once the wait has passed, and says so.
    server_.SetWaitMs(300);
    // Lets the first client finish its piece. Its file has two pieces and the second never comes,
    // so nothing but the wait can end that round.
    release[0] = true;
    ASSERT_TRUE(PumpUntil([&] { return !log_.isEmpty(); }));
    EXPECT_TRUE(log_[0].contains("未完整接收") && log_[0].contains("held0"))
        << log_[0].toStdString();
    // Exactly one entry: the rounds whose pieces are still held must not be forgotten with it.
    EXPECT_EQ(fileEnds_, (Ends{{"held0", false}}));
    log_.clear();
    late[0].source.clear();
    // The same file that was refused above now arrives whole.
    Send(late);
    EXPECT_EQ(log_, Merged);
    EXPECT_EQ(ReadAll(folder_ + "/late.bin"), bytes);
    for (std::atomic<bool>& r : release)
        r = true;
    ASSERT_TRUE(PumpUntil([&] { return server_.RunningConnections() == 0; }));
    for (std::thread& t : holders)
        t.join();
}

// Compares a counter of loop turns at two log lines. If the merge ran on this thread without
// returning to the loop, both lines would fall into the same turn and the numbers would be equal.
TEST_F(FileServer, TheEventLoopGoesOnWhileAFileIsMerged)
{
    // Turns of the event loop between the merge's first and last log line.
    int turns = 0;
    // A timer with interval 0 fires once for each turn of the event loop.
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
    turn.start();
    int atStart = -1;
    int atEnd = -1;
    QObject::connect(&server_, &TFileServer::ReceiveLog, [&](const QString& line) {
        if (line == "正在合并文件...") {
            atStart = turns;
        } else if (line == "合并成功") {
            atEnd = turns;
        }
    });
    // 24 MiB, sent as four pieces of 6 MiB, so that the merge has a fair amount of data to copy.
    const QByteArray bytes = Pattern(24 << 20, 101);
    Send(Pieces("large.bin", bytes, 4));
    EXPECT_EQ(log_, Merged);
    EXPECT_GT(atEnd, atStart) << "the event loop ran while the merge went on";
    EXPECT_EQ(ReadAll(folder_ + "/large.bin"), bytes);
}

// A peer that stops before it has announced a piece is closed once the wait of 300 ms has passed.
// Since no file was begun, the receive log stays empty.
TEST_F(FileServer, ASilentPeerIsClosedAfterTheWait)
{
    server_.SetWaitMs(300);
    struct TCase {
        const char* name;
        QByteArray bytes;
    };
    // One case for each state the server can be waiting in: nothing received, 11 of the 20 header
    // bytes, and a greeting that is not complete.
    const TCase cases[] = {
        {"says nothing", {}},
        {"stops inside a header", "QUILLMER-LI"},
        {"stops inside a greeting", SkiffBytes::Raw({5, 2})},
    };
    const quint16 port = server_.Port();
    for (const TCase& c : cases) {
        const QByteArray bytes = c.bytes;
        EXPECT_TRUE(OnThread(
            [port, bytes] { return ConnectWriteAndWaitForClose(port, bytes, DeadlineMs); }, 1))
            << c.name;
    }
    EXPECT_EQ(log_, QStringList());
    EXPECT_EQ(server_.RunningConnections(), 0);
}

// Unlike a peer that is silent from the start, this one has announced a piece, so its end must be
// logged as a file not received whole.
TEST_F(FileServer, ASenderSilentInsideABlockLeavesThePieceUnmerged)
{
    server_.SetWaitMs(300);
    const quint16 port = server_.Port();
    using SkiffBytes::Message;
    // Half of the first block comes, then nothing.
    const QList<QByteArray> answered = {SkiffBytes::Raw({5, 1, 0}), Message(1001),
                                        Message(1003, "1|C:\\s0|s0|5000|")};
    // The announcement promised 5000 bytes in one piece; 500 of them follow, and the client then
    // only waits for the close.
    const QByteArray half = Message(1005, QByteArray(500, 's'));
    EXPECT_TRUE(
        OnThread([&] { return ExchangeThenWaitForClose(port, answered, half, DeadlineMs); }, 1));
    ASSERT_EQ(log_.size(), 1) << log_.join(" / ").toStdString();
    EXPECT_TRUE(log_[0].contains("未完整接收"));
    // "s" is the announced piece name "s0" without its index, the name a finished file would have
    // had.
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/s"));
}

// A name from the wire may contain a path. Its folders are dropped and only the last part is used,
// and a name that leaves nothing usable is refused.
TEST_F(FileServer, NamesFromTheWireStayInTheFolder)
{
    const QByteArray bytes = Pattern(1500, 41);
    std::vector<TRawPiece> pieces = Pieces("evil", bytes, 1);
    // Without folders and index this is "evil", stored in the receiving folder.
    pieces[0].name = "../../evil0";
    std::vector<TRawResult> results = Send(pieces);
    EXPECT_EQ(log_, Merged);
    EXPECT_EQ(ReadAll(folder_ + "/evil"), bytes);
    EXPECT_FALSE(QFileInfo::exists(root_.Path("evil")));

    log_.clear();
    pieces[0].name = "..";
    results = Send(pieces);
    // The announcement and the first block are both refused, and the folder still holds just the
    // file from before.
    EXPECT_EQ(results[0].answers.mid(0, 4), (QStringList{"PorxyOK", "1002", "9005", "9005"}));
    EXPECT_EQ(FilesIn(folder_), QStringList{"evil"});
    EXPECT_EQ(log_, QStringList{"拒绝来自127.0.0.1的文件块：文件名不可用"});
}

// Characters that would reverse the text on screen or steer a terminal are replaced in the stored
// name and in the log. Both the line for a failed file and the lines for a whole one are covered.
TEST_F(FileServer, HostileNamesAreStoredSafeAndNoLogLineCarriesAControl)
{
    const QByteArray bytes = Pattern(1500, 43);
    // Each such character becomes one underscore: in the second name the escape at the start gives
    // one, and the bell followed by an escape gives two.
    const struct {
        QString wire; // without the index digit
        QString stored;
    } cases[] = {
        {u"invoice\u202Efdp.exe"_qs, u"invoice_fdp.exe"_qs},
        {u"\x1b]0;owned\x07\x1b[2J.txt"_qs, u"_]0;owned__[2J.txt"_qs},
    };
    for (const auto& c : cases) {
        log_.clear();
        std::vector<TRawPiece> pieces = Pieces("hostile", bytes, 2);
        for (int k = 0; k < 2; ++k)
            pieces[k].name = Gbk::encode(c.wire + QString::number(k));
        pieces[1].end = TRawEnd::Close; // the not-whole line names the file too
        Send(pieces);
        for (int k = 0; k < 2; ++k)
            pieces[k].name = Gbk::encode(c.wire + QString::number(k));
        pieces[1].end = TRawEnd::Whole;
        // The first attempt has ended by now, as Send waits for both connections, so the same peer
        // can begin a new round for this name.
        Send(pieces);
        EXPECT_EQ(ReadAll(folder_ + '/' + c.stored), bytes) << c.stored.toStdString();
        // One line for the attempt that was cut off and three for the one that was merged.
        ASSERT_EQ(log_.size(), 4) << log_.join(" / ").toStdString();
        for (const QString& line : std::as_const(log_)) {
            // A character that SafeText would change must not occur in any line, so each is passed
            // through it on its own.
            EXPECT_FALSE(std::any_of(line.begin(), line.end(), [](QChar ch) {
                return SafeText(QString(ch)) != ch;
            })) << line.toStdString();
        }
    }
}

// Starting the server removes old pieces and unfinished merges from its folder. Name and age must
// both fit: other hidden files, visible files and recent leftovers stay.
TEST_F(FileServer, LeftoversOlderThanADayAreSweptAtStart)
{
    // The fixture has already started the server, and the sweep under test happens at a start, so
    // it is stopped while the files are laid out.
    server_.Stop();
    // One minute past the limit on this side and ten minutes short of it on the other, so a slow
    // test run does not move a file across it.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-LeftoverKeepSecs - 60);
    const QDateTime young = QDateTime::currentDateTime().addSecs(-LeftoverKeepSecs + 600);
    const struct {
        QString name;
        QDateTime written;
        bool stays;
    } files[] = {
        {".report.doc.192.0.2.7-m3k9x.piece0", old, false},
        {".report.doc.192.0.2.7-m3k9x.piece1", young, true},
        {".report.doc.1a2b3c.merging", old, false},
        {".notes.txt.9z8y.merging", young, true},
        {".bashrc", old, true},
        {"report.doc.192.0.2.7-m3k9x.piece2", old, true}, // not hidden: a user's file
        {"report.doc", old, true},
    };
    const QString other = root_.WriteBytes("outside/.x.192.0.2.7-a.piece0", "keep");
    for (const auto& f : files) {
        const QString path = root_.WriteBytes("MyFiles/" + f.name, "bytes");
        QFile file(path);
        // The file has to be open for setFileTime to work, and ReadWrite keeps its content.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(f.written, QFileDevice::FileModificationTime));
    }
    // A link of a leftover's name is no leftover of ours.
    ASSERT_TRUE(QFile::link(other, folder_ + "/.y.192.0.2.7-b.piece0"));
    QStringList staying;
    for (const auto& f : files) {
        if (f.stays)
            staying << f.name;
    }
    staying << ".y.192.0.2.7-b.piece0";
    staying.sort();
    staying.removeDuplicates();
    ASSERT_TRUE(server_.Start(folder_, 0, QHostAddress::LocalHost));
    // The link has to stay as well, and the next check shows that the file it points to was not
    // removed through it.
    EXPECT_EQ(FilesIn(folder_), staying);
    EXPECT_TRUE(QFileInfo::exists(other));
}

// Stop must end a connection in the middle of a header by itself, before it returns, without
// waiting for the peer.
TEST_F(FileServer, StopCutsOffRunningConnections)
{
    // Ten minutes, far beyond the client's 30 seconds, so a close that the client sees cannot come
    // from the server's wait running out.
    server_.SetWaitMs(600000);
    const quint16 port = server_.Port();
    std::atomic<bool> closed = false;
    std::atomic<bool> done = false;
    std::thread client([&] {
        closed = ConnectWriteAndWaitForClose(port, "QUILL", DeadlineMs);
        done = true;
    });
    // Stop must not be called before the connection is in, or there would be nothing to cut off.
    ASSERT_TRUE(PumpUntil([&] { return server_.RunningConnections() == 1; }));
    server_.Stop();
    EXPECT_FALSE(server_.IsListening());
    EXPECT_EQ(server_.RunningConnections(), 0);
    // The loop need not run for this join: the connection is already closed, so the client's wait
    // ends.
    client.join();
    EXPECT_TRUE(closed) << "the client saw the connection closed well before its wait ran out";
    // The queued end of the cut connection finds nothing to do.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(log_, QStringList());
    // A connection cut by Stop is not reported as ended, neither by the signal nor in the log.
    EXPECT_EQ(ended_, 0);
}

// Starting on a port that the fixture's server already holds must fail and leave the second server
// not listening.
TEST_F(FileServer, APortInUseIsRefused)
{
    TFileServer second;
    EXPECT_FALSE(second.Start(folder_, server_.Port(), QHostAddress::LocalHost));
    EXPECT_FALSE(second.IsListening());
}

// A full disk, for real: the received-files folder lies on a file system of a
// few MiB that the test's CTest entry mounts in a mount namespace of its own
// and names in SKIFF_SMALL_FOLDER.
TEST(SmallFileSystem, AFullDiskKeepsWhatCameAndLeavesNothingUnderTheFinalName)
{
    const QString small = qEnvironmentVariable("SKIFF_SMALL_FOLDER");
    ASSERT_FALSE(small.isEmpty()) << "run through the test's own CTest entry";
    struct TCase {
        const char* name;
        qint64 size; // split into two pieces
        QString logged;
        bool piecesWhole;
    };
    // In the first case two pieces of 3 MiB are too much for the disk. In the second the pieces
    // take 2.5 MiB and fit, but the merged file beside them would need another 2.5 MiB.
    const TCase cases[] = {
        {"a piece does not fit", 6 << 20, "未完整接收", false},
        {"the merge does not fit", 5 << 19, "合并失败", true},
    };
    // The sender's files are kept in a folder of their own and not in the small one, whose space
    // is meant for the server.
    TTestFolder root;
    for (const TCase& c : cases) {
        const QString folder = small + "/In";
        // Files left by an earlier case or run would take up space and change which step runs out
        // of it.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        TFileServer server;
        QStringList log;
        QObject::connect(&server, &TFileServer::ReceiveLog,
                         [&log](const QString& line) { log << line; });
        // Stays empty until the file has ended, so a file that never ends is told apart from one
        // that ended not whole.
        std::optional<bool> whole;
        QObject::connect(&server, &TFileServer::FileEnded,
                         [&whole](const QString&, bool w) { whole = w; });
        ASSERT_TRUE(server.Start(folder, 0, QHostAddress::LocalHost));

        const QByteArray bytes = Pattern(c.size, 111);
        const QString file = root.WriteBytes(QStringLiteral("send/%1.bin").arg(c.size), bytes);
        ASSERT_TRUE(WritePieceFiles(file, 2));
        std::vector<TRawPiece> pieces(2);
        for (int k = 0; k < 2; ++k) {
            pieces[k].port = server.Port();
            pieces[k].name = "full.bin" + QByteArray::number(k);
            pieces[k].count = 2;
            pieces[k].bytes = ReadAll(PiecePath(file, k));
        }
        std::vector<std::thread> senders;
        TLogCapture serverLog;
        for (const TRawPiece& piece : pieces)
            senders.emplace_back([piece] { SendRawPiece(piece); });
        EXPECT_TRUE(PumpUntil([&] { return whole.has_value(); })) << c.name;
        for (std::thread& t : senders)
            t.join();
        // An empty optional is not equal to false either, so this also fails when the signal never
        // came.
        EXPECT_EQ(whole, false) << c.name;
        // The file system's error: in the server's log for the piece it
        // refused, in the receive log too for the merge.
        if (!c.piecesWhole) {
            EXPECT_TRUE(serverLog.Dump().contains(qt_error_string(ENOSPC)))
                << c.name << ": " << serverLog.Dump().toStdString();
        } else {
            EXPECT_TRUE(log.last().contains(qt_error_string(ENOSPC)))
                << c.name << ": " << log.last().toStdString();
        }
        ASSERT_FALSE(log.isEmpty()) << c.name;
        EXPECT_TRUE(log.last().contains(c.logged)) << c.name << ": " << log.last().toStdString();
        // Nothing under the final name, no temporary file. The pieces of a
        // round that ended not whole are gone; those of a failed merge stay,
        // and the log says where and how many bytes.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList()) << c.name;
        // The listing above leaves out hidden names; this one looks for exactly those.
        const QMap<int, QByteArray> left = LeftPieces(folder, "full.bin");
        // Equal counts mean that every file still there is a piece, so no unfinished merge was
        // left.
        EXPECT_EQ(FilesIn(folder).size(), left.size()) << c.name;
        if (!c.piecesWhole) {
            EXPECT_TRUE(left.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(left.size(), 2) << c.name;
        // The number is the size of both pieces together, 2621440 bytes, and the folder is named
        // so that the user can find them.
        EXPECT_TRUE(log.last().contains(QStringLiteral("2个文件块共%1字节").arg(c.size)) &&
                    log.last().contains(folder))
            << log.last().toStdString();
        for (auto it = left.begin(); it != left.end(); ++it) {
            // The map's key is the piece index, so each file is compared with the piece that was
            // sent under it.
            const QByteArray& sent = pieces[it.key()].bytes;
            EXPECT_FALSE(it->isEmpty()) << c.name;
            if (c.piecesWhole)
                EXPECT_EQ(*it, sent) << c.name << " piece " << it.key();
            else
                EXPECT_EQ(*it, sent.left(it->size())) << c.name << " piece " << it.key();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The sockets, timers and queued signals of the tests need the application object, so it is
    // created before any test runs and outlives them all.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
