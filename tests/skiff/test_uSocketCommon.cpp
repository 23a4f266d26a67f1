// The wire protocol: headers, information texts, both step functions, the
// opening exchange and the framing that puts cut messages back together.
#include "Gbk.h"
#include "SkiffBytes.h"
#include "TestFiles.h"
#include "uSocketCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace SkiffBytes;

namespace {

// Failed checks then print readable text, since gtest has no printer of its own for QString.
std::string S(const QString& text)
{
    return text.toStdString();
}

constexpr quint32 Loopback = 0x7F000001; // 127.0.0.1

// ---------------------------------------------------------------------------
// Headers and codes

struct THeaderCase {
    const char* name;
    QByteArray bytes;
    int code;
};

TEST(ParseHeader, ReadsOnlyTheMarkerAndFourDigits)
{
    // A header is 20 bytes: the 15-character marker, a blank and four digits. Anything else, down
    // to a single missing byte, reads as 8000, so callers get one code for all unreadable input.
    // Blanks and signs are refused although a general number parser might accept them.
    const THeaderCase cases[] = {
        {"plain header", Message(1005), 1005},
        {"header with payload", Message(1007, "abc"), 1007},
        {"code 0000 is a number", Message(0), 0},
        {"19 bytes", Message(1005).left(19), 8000},
        {"empty", QByteArray(), 8000},
        {"wrong marker", QByteArray("QUILLMER-LINK02 1005"), 8000},
        {"marker without its blank", QByteArray("QUILLMER-LINK01_1005"), 8000},
        {"lower case marker", QByteArray("quillmer-link01 1005"), 8000},
        {"letter in the code", QByteArray("QUILLMER-LINK01 10a5"), 8000},
        {"blank in the code", QByteArray("QUILLMER-LINK01  105"), 8000},
        {"sign in the code", QByteArray("QUILLMER-LINK01 -105"), 8000},
    };
    for (const THeaderCase& c : cases)
        EXPECT_EQ(ParseHeader(c.bytes), c.code) << c.name;
}

TEST(MakeHeader, WritesTwentyBytesAndPayloadsFollow)
{
    QByteArray buffer;
    MakeHeader(1009, buffer);
    EXPECT_EQ(buffer, QByteArray("QUILLMER-LINK01 1009"));
    AppendPayload("xyz", 3, buffer);
    EXPECT_EQ(buffer, Message(1009, "xyz"));
    // AppendPayload keeps the 20 header bytes and drops what follows them, so one buffer can be
    // reused for several messages under the same header.
    AppendPayload("ab", 2, buffer); // a new payload replaces the old one
    EXPECT_EQ(buffer, Message(1009, "ab"));

    const TSplitMessage split = SplitMessage(buffer);
    EXPECT_EQ(split.header, QByteArrayView("QUILLMER-LINK01 1009"));
    EXPECT_EQ(split.payload, QByteArrayView("ab"));
    EXPECT_TRUE(SplitMessage(Message(1001)).payload.isEmpty());
}

TEST(IsFinalCode, NamesTheCodesThatEndAPiece)
{
    for (int code : {1010, 8000, 9001, 9002, 9003, 9004, 9005})
        EXPECT_TRUE(IsFinalCode(code)) << code;
    // 9000 and 9006 lie just outside the range of final codes, and 1009 just before 1010. They
    // catch a range test with a wrong bound.
    for (int code : {0, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 9000, 9006})
        EXPECT_FALSE(IsFinalCode(code)) << code;
}

// ---------------------------------------------------------------------------
// Information text

struct TInfoCase {
    // The fields after counted are the state expected after the call. merged is compared only when
    // the parser returned a value, so the failing cases leave it empty.
    const char* name;
    QByteArray payload;
    bool counted; // both numbers readable: the transfer-wide values are given
    int count;
    QString path, name_, merged;
    qint32 size;
};

TEST(ParseFileInfo, CutsFourFieldsAndIgnoresTheRest)
{
    const QString before = QStringLiteral("before");
    // The merged name is what follows the last backslash, slash or colon, without its final digit:
    // a/b/../../c0 gives c. The record keeps the name as it came. The inserted zero byte stands
    // right after the third bar, so the size field is empty and nothing changes. A negative size
    // still parses; the receiver refuses it when the first block comes.
    const TInfoCase cases[] = {
        {"example with junk", "2|C:\\a b\\x.txt1|x.txt1|7|junk", true, 2, "C:\\a b\\x.txt1",
         "x.txt1", "x.txt", 7},
        {"three pieces", "3|D:\\work\\report.doc1|report.doc1|700|", true, 3,
         "D:\\work\\report.doc1", "report.doc1", "report.doc", 700},
        {"name climbing out", "2|p|..\\x.txt1|5|", true, 2, "p", "..\\x.txt1", "x.txt", 5},
        {"slash separates too", "2|p|a/b/../../c0|5|", true, 2, "p", "a/b/../../c0", "c", 5},
        {"drive colon", "1|p|C:x0|0|", true, 1, "p", "C:x0", "x", 0},
        {"Chinese name", Gbk::encode(u"1|路径|报告.doc0|3|"), true, 1, "路径", "报告.doc0",
         "报告.doc", 3},
        {"size no number: nothing changes", "2|p|x0|abc|", false, 5, before, before, "", 99},
        {"count no number: nothing changes", "x|p|n0|5|", false, 5, before, before, "", 99},
        {"missing bars give empty fields", "2|p|x0", false, 5, before, before, "", 99},
        {"zero byte ends the text", QByteArray("2|p|x0|5|", 9).insert(7, '\0'), false, 5, before,
         before, "", 99},
        {"negative size", "1|p|x0|-4|", true, 1, "p", "x0", "x", -4},
    };
    for (const TInfoCase& c : cases) {
        // The record starts with recognisable values, so a failed parse that changed even one
        // field would show.
        TSocketData data;
        data.PieceCount = 5;
        data.PiecePath = before;
        data.PieceName = before;
        data.Size = 99;
        const std::optional<TFileInfo> info = ParseFileInfo(c.payload, data);
        EXPECT_EQ(info.has_value(), c.counted) << c.name;
        EXPECT_EQ(data.PieceCount, c.count) << c.name;
        EXPECT_EQ(S(data.PiecePath), S(c.path)) << c.name;
        EXPECT_EQ(S(data.PieceName), S(c.name_)) << c.name;
        EXPECT_EQ(data.Size, c.size) << c.name;
        if (info) {
            EXPECT_EQ(info->ExpectedPieces, c.count) << c.name;
            EXPECT_EQ(S(info->MergedName), S(c.merged)) << c.name;
        }
    }
}

TEST(ParseFileInfo, ABarByteInsideAChineseCharacterCutsNothing)
{
    // 0xB0 0x7C is one GBK character whose second byte is the "|" byte.
    const QString name = Gbk::decode(QByteArray("\xB0\x7C", 2)) + QStringLiteral("0");
    // Decoding has to come before cutting. The name is one Chinese character and the digit 0, two
    // characters in all. Cutting the raw bytes at 0x7C would split that character and shift the
    // size into the wrong field.
    ASSERT_EQ(name.size(), 2);
    TSocketData data;
    const QByteArray payload = "1|p|" + Gbk::encode(name) + "|4|";
    const std::optional<TFileInfo> info = ParseFileInfo(payload, data);
    ASSERT_TRUE(info);
    EXPECT_EQ(data.PieceName, name);
    EXPECT_EQ(data.Size, 4);
    EXPECT_EQ(info->MergedName, name.left(1));
}

TEST(MakeFileInfo, BuildsTheTextFromTheRecord)
{
    TSocketData data;
    data.PieceCount = 3;
    data.PiecePath = "D:\\work\\report.doc1";
    data.PieceName = "report.doc1";
    data.Size = 700;
    QByteArray buffer;
    MakeFileInfo(data, buffer);
    EXPECT_EQ(buffer, Message(1003, "3|D:\\work\\report.doc1|report.doc1|700|"));

    // A bar in a name here would shift the fields; a long path is cut so the
    // text stays within one block.
    data.PieceName = "a|b0";
    // 3000 of these characters take 6000 bytes in GBK, far more than the 1024 a block holds. The
    // path is the field that gets shortened, so that name and size after it still arrive whole.
    data.PiecePath = "/tmp/" + QString(3000, u'路') + "/a|b0";
    MakeFileInfo(data, buffer);
    // 1044 is the 20-byte header plus one block of 1024 bytes.
    ASSERT_LE(buffer.size(), 1044);
    TSocketData parsed;
    const std::optional<TFileInfo> info = ParseFileInfo(SplitMessage(buffer).payload, parsed);
    ASSERT_TRUE(info);
    // The bar in the name was turned into an underscore, one character for one, so the text still
    // has four fields.
    EXPECT_EQ(parsed.PieceName, "a_b0");
    EXPECT_EQ(parsed.Size, 700);
    EXPECT_TRUE(parsed.PiecePath.startsWith("/tmp/路路"));
}

TEST(LastNameComponent, KeepsWhatFollowsTheLastSeparator)
{
    // Backslash, slash and colon all count as separators on any platform, because the name may
    // come from a different system. The result may be empty, a single dot or two dots, so callers
    // also need IsUsableFileName before they build a path from it.
    const std::pair<const char*, const char*> cases[] = {
        {"x0", "x0"},       {"..\\..\\x0", "x0"}, {"C:\\x0", "x0"},
        {"../../x0", "x0"}, {"a:b/c\\d0", "d0"},  {"dir\\", ""},
        {"..", ".."},       {"a/.", "."},         {"C:", ""},
    };
    for (const auto& [name, last] : cases)
        EXPECT_EQ(S(LastNameComponent(name)), last) << name;
    EXPECT_FALSE(IsUsableFileName(""));
    EXPECT_FALSE(IsUsableFileName("."));
    EXPECT_FALSE(IsUsableFileName(".."));
    EXPECT_TRUE(IsUsableFileName("...0"));
}

// ---------------------------------------------------------------------------
// Receiver: scripted exchanges

struct TStep {
    QByteArray message;
    const char* answer; // "-" for none; a trailing "!" when the connection then closes
};

// Each case runs on a fresh folder, record and connection, and its steps share that one connection
// in order.
struct TScriptCase {
    const char* name;
    std::vector<TStep> steps;
    // The bytes of the piece the connection wrote, under its private name,
    // when it wrote one; nothing else may be in the received-files folder.
    std::optional<QByteArray> piece;
};

const QString Peer = "192.0.2.9";

// The connection keeps the raw pointers it is given, so the record and the state must outlive it.
// The state may be null as long as no piece is announced.
TReceiverConnection Receiver(TSocketData* data, const QString& folder, TReceiveState* state)
{
    TReceiverConnection connection;
    connection.Data = data;
    connection.Folder = folder;
    connection.State = state;
    connection.Peer = Peer;
    return connection;
}

// Info("x0", 5) gives the text 1|C:\send\x0|x0|5| behind a 1003 header. The name is put in twice,
// once at the end of the path and once as the name field.
QByteArray Info(const QByteArray& name, int size, int count = 1)
{
    return Message(1003, QByteArray::number(count) + "|C:\\send\\" + name + "|" + name + "|" +
                             QByteArray::number(size) + "|");
}

TEST(ReceiverStep, AnswersEachCodeAsTheTableSays)
{
    // In the normal course 1001, 1003, 1005 and 1009 are answered with the next higher code. A
    // refused piece gets 9005 and the connection stays open, while 9001 and 9003 are acknowledged
    // and then close it. Unreadable messages close it without an answer, and unknown codes are
    // passed over. Information text without a readable size is still answered 1004, but the 1005
    // after it is refused, as no piece was accepted.
    const TScriptCase cases[] = {
        {"whole piece",
         {{Raw({5, 1, 0}), "PorxyOK"},
          {Message(1001), "1002"},
          {Info("x0", 5), "1004"},
          {Message(1005, "hello"), "1006"},
          {Message(1009), "1010"}},
         "hello"},
        {"1005 twice",
         {{Info("x0", 3), "1004"}, {Message(1005, "abc"), "1006"}, {Message(1005, "abc"), "9005"}},
         "abc"},
        {"1007 before 1005", {{Info("x0", 2048), "1004"}, {Message(1007, "b"), "9005"}}, {}},
        {"1009 before 1005", {{Info("x0", 1), "1004"}, {Message(1009, "b"), "9005"}}, {}},
        {"cancel keeps the part written",
         {{Info("x0", 3000), "1004"},
          {Message(1005, QByteArray(1024, 'a')), "1006"},
          {Message(9001), "9002!"}},
         QByteArray(1024, 'a')},
        {"sender failure", {{Message(1001), "1002"}, {Message(9003), "9004!"}}, {}},
        {"unreadable short message", {{Message(1001).left(19), "-!"}}, {}},
        {"wrong marker", {{QByteArray("QUILLMER-LINK02 1001"), "-!"}}, {}},
        {"final codes it never expects", {{Message(1010), "-!"}}, {}},
        {"9005 from the sender", {{Message(9005), "-!"}}, {}},
        {"a code of the receiver's own", {{Message(1002), "-"}, {Message(1001), "1002"}}, {}},
        {"unknown code", {{Message(4321), "-"}}, {}},
        {"greeting with authentication", {{Raw({5, 2, 2, 0}), "PorxyOK"}}, {}},
        {"relayed connect request",
         {{Raw({5, 1, 0, 1, 127, 0, 0, 1, 0xAB, 0xCD}), "PorxyOK"}, {Message(1001), "1002"}},
         {}},
        {"empty piece",
         {{Info("e0", 0), "1004"}, {Message(1005), "1006"}, {Message(1009), "1010"}},
         ""},
        {"backslashes climbing out",
         {{Info("..\\..\\x0", 1), "1004"}, {Message(1005, "1"), "1006"}, {Message(1009), "1010"}},
         "1"},
        {"drive and folder",
         {{Info("C:\\x0", 1), "1004"}, {Message(1005, "2"), "1006"}, {Message(1009), "1010"}},
         "2"},
        {"slashes climbing out",
         {{Info("../../x0", 1), "1004"}, {Message(1005, "3"), "1006"}, {Message(1009), "1010"}},
         "3"},
        {"name that is only a folder",
         {{Info("..\\", 1), "9005"}, {Message(1005, "4"), "9005"}},
         {}},
        {"name that is the parent folder",
         {{Info("..", 1), "9005"}, {Message(1005, "4"), "9005"}},
         {}},
        {"name that is the folder itself",
         {{Info("sub/.", 1), "9005"}, {Message(1005, "4"), "9005"}},
         {}},
        // A piece that can belong to no file is refused before anything is written.
        {"count outside 1 to 10", {{Info("y0", 1, 11), "9005"}}, {}},
        {"no index digit", {{Info("y", 1), "9005"}}, {}},
        {"index beyond the count", {{Info("y2", 1, 2), "9005"}}, {}},
        {"a second piece on one connection",
         {{Info("x0", 1), "1004"}, {Info("x1", 1, 2), "9005"}},
         {}},
        {"information text without a size number",
         {{Message(1003, "1|p|w0|abc|"), "1004"}, {Message(1005, "q"), "9005"}},
         {}},
    };
    for (const TScriptCase& c : cases) {
        TTestFolder root;
        const QString folder = root.Path("MyFiles");
        // The folder has to exist before the first 1005, because the receiver step does not create
        // it.
        ASSERT_TRUE(MakeSureOfFolder(folder));
        TReceiveState state;
        const std::unique_ptr<TSocketData> data = NewSocketData();
        TReceiverConnection connection = Receiver(data.get(), folder, &state);
        bool closed = false;
        for (const TStep& step : c.steps) {
            // Stops the script if it goes on after a close, since answers from a closed connection
            // would prove nothing.
            ASSERT_FALSE(closed) << c.name << ": a step after the connection closed";
            const TReceiverReply reply = ReceiverHandle(step.message, connection);
            // Answer and close are folded into one string to match the script: 9002! means
            // answered and closed, and -! means closed without a word.
            QString got = Describe(reply.answer);
            if (reply.final)
                got += u'!';
            EXPECT_EQ(S(got), step.answer) << c.name << " at " << step.message.left(20).data();
            closed = reply.final;
        }
        // Resetting closes the piece file, so all bytes written are on disk before the file is
        // read below.
        ResetSocketData(*data); // the connection ends
        QStringList expectedNames;
        if (c.piece) {
            ASSERT_TRUE(connection.Ticket) << c.name;
            // The private name has a part that changes from run to run, so it is taken from the
            // ticket and checked just for its leading dot and the peer address.
            const QString name = connection.Ticket->PieceFile;
            expectedNames << name;
            EXPECT_TRUE(name.startsWith(u'.') && name.contains(Peer)) << c.name << ": " << S(name);
            EXPECT_EQ(ReadAll(folder + '/' + name), *c.piece) << c.name;
        }
        // The whole listing is compared, hidden files included. In cases without a piece it must
        // be empty, which shows that a refused name or count created nothing.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), expectedNames)
            << c.name;
        // Nothing lands beside the received-files folder.
        EXPECT_EQ(QDir(root.Path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.name;
    }
}

TEST(ReceiverStep, WithoutARecordAnswersNothing)
{
    // A default connection has no record. Both an ordinary code and a cancel must come back empty
    // instead of reaching through the null pointer.
    TReceiverConnection connection;
    EXPECT_TRUE(ReceiverStep(1001, {}, connection).isEmpty());
    EXPECT_TRUE(ReceiverStep(9001, {}, connection).isEmpty());
}

TEST(ReceiverStep, APieceIsWholeOnlyWithEveryByteAnnounced)
{
    struct TCase {
        const char* name;
        int announced;
        QByteArray first, last;
        bool whole;
        const char* lastAnswer = "1010";
    };
    // Six bytes arrive in every case. With 7 announced the exchange still ends in 1010, so the
    // answer alone does not say that the piece is complete; PieceWhole does. With 5 announced the
    // last block would pass the size and is refused.
    const TCase cases[] = {
        {"all bytes", 6, "abc", "def", true},
        {"fewer bytes than announced", 7, "abc", "def", false},
        {"more bytes than announced", 5, "abc", "def", false, "9005"},
    };
    for (const TCase& c : cases) {
        TTestFolder root;
        TReceiveState state;
        const std::unique_ptr<TSocketData> data = NewSocketData();
        TReceiverConnection connection = Receiver(data.get(), root.Path(), &state);
        ReceiverHandle(Info("w0", c.announced), connection);
        ReceiverHandle(Message(1005, c.first), connection);
        const TReceiverReply reply = ReceiverHandle(Message(1009, c.last), connection);
        EXPECT_EQ(S(Describe(reply.answer)), c.lastAnswer) << c.name;
        EXPECT_EQ(connection.PieceWhole, c.whole) << c.name;
        // The ticket is made when the information text is accepted, so it is there for incomplete
        // pieces too. The name w0 splits into the file name w and index 0.
        ASSERT_TRUE(connection.Ticket) << c.name;
        EXPECT_EQ(S(connection.Ticket->MergedName), "w") << c.name;
        EXPECT_EQ(connection.Ticket->Index, 0) << c.name;
    }
}

TEST(ReceiverStep, NothingIsWrittenBeyondTheSizeAPieceAnnounced)
{
    // Blocks of n bytes and their answers ("!" when the connection then closes).
    struct TBlock {
        int code;
        int n;
        const char* answer;
    };
    struct TCase {
        const char* name;
        int announced;
        std::vector<TBlock> blocks;
        qint64 onDisk; // -1: no piece file at all
    };
    // A block that does not fit is refused as a whole, not trimmed: after 5 of 10 bytes, a block
    // of 6 leaves 5 on disk. The size is checked before the file is created, so a first block that
    // is too long leaves no file. With 3000 announced, 2048 are written and 952 remain, less than
    // the 1024 a 1007 carries. With 3072, the third block fits exactly and an empty 1009 ends the
    // piece.
    const TCase cases[] = {
        {"exactly the size", 10, {{1005, 10, "1006"}, {1009, 0, "1010"}}, 10},
        {"1007 with less than a block left", 10, {{1005, 10, "1006"}, {1007, 1024, "9005"}}, 10},
        {"1007 on an empty piece", 0, {{1005, 0, "1006"}, {1007, 1024, "9005"}}, 0},
        {"last block too long", 10, {{1005, 5, "1006"}, {1009, 6, "9005"}}, 5},
        {"first block too long", 5, {{1005, 6, "9005"}}, -1},
        {"a negative size takes nothing", -1, {{1005, 0, "9005"}}, -1},
        {"blocks run on past the size",
         3000,
         {{1005, 1024, "1006"}, {1007, 1024, "1008"}, {1007, 1024, "9005"}, {1007, 1024, "9005"}},
         2048},
        {"exactly a block left takes a 1007",
         3072,
         {{1005, 1024, "1006"}, {1007, 1024, "1008"}, {1007, 1024, "1008"}, {1009, 0, "1010"}},
         3072},
    };
    for (const TCase& c : cases) {
        TTestFolder root;
        TReceiveState state;
        const std::unique_ptr<TSocketData> data = NewSocketData();
        TReceiverConnection connection = Receiver(data.get(), root.Path(), &state);
        ASSERT_EQ(S(Describe(ReceiverHandle(Info("b0", c.announced), connection).answer)), "1004")
            << c.name;
        for (const TBlock& block : c.blocks) {
            const TReceiverReply reply =
                ReceiverHandle(Message(block.code, QByteArray(block.n, 'z')), connection);
            EXPECT_EQ(S(Describe(reply.answer) + (reply.final ? "!" : "")), block.answer)
                << c.name << " at " << block.code;
        }
        // The file is closed first, so that its size on disk counts all the bytes written.
        ResetSocketData(*data);
        const QString piece = root.Path() + '/' + connection.Ticket->PieceFile;
        EXPECT_EQ(QFileInfo::exists(piece) ? QFileInfo(piece).size() : -1, c.onDisk) << c.name;
    }
}

TEST(ReceiverStep, NamesFromTheWireAreStoredWithoutControlsOrDirectionMarks)
{
    struct TCase {
        QString wire; // the piece name, index digit included
        QString stored;
    };
    // Each control or direction character becomes one underscore, so the length stays the same,
    // while U+200F is kept as it is. The final 0 is the index digit and is dropped. One literal is
    // split in two because \x7f followed directly by 0 would be read as a single longer escape.
    const TCase cases[] = {
        {u"plain.txt0"_qs, u"plain.txt"_qs},
        {u"invoice\u202Efdp.exe0"_qs, u"invoice_fdp.exe"_qs},
        {u"a\x1b[31mred\x1b[0m0"_qs, u"a_[31mred_[0m"_qs},
        {u"line\nbreak\r\tand\x7f"
         u"0"_qs,
         u"line_break__and_"_qs},
        {u"c1\u009b2J0"_qs, u"c1_2J"_qs},
        {u"sep\u2028par\u20290"_qs, u"sep_par_"_qs},
        {u"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069x0"_qs, u"________x"_qs},
        {u"中文名\u200F.doc0"_qs, u"中文名\u200F.doc"_qs},
    };
    for (const TCase& c : cases) {
        TTestFolder root;
        TReceiveState state;
        const std::unique_ptr<TSocketData> data = NewSocketData();
        TReceiverConnection connection = Receiver(data.get(), root.Path(), &state);
        const QByteArray name = Gbk::encode(c.wire);
        ReceiverHandle(Message(1003, "1|C:\\" + name + "|" + name + "|1|"), connection);
        ASSERT_TRUE(connection.Ticket) << S(c.stored);
        EXPECT_EQ(connection.Ticket->MergedName, c.stored);
        // The private piece name is built from the cleaned name as well, so the replaced
        // characters reach neither file name.
        EXPECT_TRUE(connection.Ticket->PieceFile.startsWith(u'.' + c.stored))
            << S(connection.Ticket->PieceFile);
    }
}

TEST(ReceiverStep, AFileThatCannotBeCreatedIsAnswered9005)
{
    TTestFolder root;
    TReceiveState state;
    const std::unique_ptr<TSocketData> data = NewSocketData();
    TReceiverConnection connection = Receiver(data.get(), root.Path("missing"), &state);
    // The information text is accepted because no file is touched at that point. The missing
    // folder comes to light with the first block, when the piece file has to be created.
    EXPECT_EQ(S(Describe(ReceiverHandle(Info("x0", 1), connection).answer)), "1004");
    EXPECT_EQ(S(Describe(ReceiverHandle(Message(1005, "a"), connection).answer)), "9005");
    EXPECT_FALSE(data->FileOpen);
}

// ---------------------------------------------------------------------------
// Sender: rule 3 of the opening exchange and the step function

struct TSenderSetup {
    TTestFolder folder;
    // The connection below holds raw pointers to this record, and the record to the progress
    // values. A setup must therefore stay where it was built and must not be moved or copied.
    std::unique_ptr<TSocketData> data = NewSocketData();
    TSenderConnection connection;
    TProgressValues progress;

    // The piece lies between other bytes of the file being sent; no file has its name.
    explicit TSenderSetup(const QByteArray& piece = "abc")
    {
        data->PieceCount = 1;
        data->PiecePath = folder.Path("f0");
        data->PieceName = "f0";
        // With the piece abc the file holds <<abc>>, so offset 2 and length 3 select exactly abc.
        // A wrong offset or length would let a bracket into the data.
        connection.SourceFile = folder.WriteBytes("f", "<<" + piece + ">>");
        connection.PieceOffset = 2;
        connection.PieceLength = piece.size();
        // One object stands in for both the bar and the label, so the tests can read numbers and
        // text from the same place.
        data->ProgressBar = &progress;
        data->ProgressLabel = &progress;
        connection.Data = data.get();
        connection.PeerAddress = Loopback;
        connection.UserName = "user";
        connection.Password = "secret";
    }
};

// The first fields set up the sender's state and the later ones give the expected reaction. The
// same bytes can mean different things depending on that state, so each case has to state it in
// full.
struct TDispatchCase {
    const char* name;
    bool authenticate;
    bool connected;
    int connectRequests;
    QByteArray received;
    QByteArray answer;
    TPieceOutcome outcome;
    bool credentialsSent = false;
};

TEST(SenderDispatch, FollowsRuleThreeInOrder)
{
    const QByteArray connect = Raw({5, 1, 0, 1, 127, 0, 0, 1, 0xAB, 0xCD});
    // The user and password reply carries a version byte of 1, then each text with its length in
    // front: 4 for user and 6 for secret.
    const QByteArray credentials = Raw({1, 4}) + "user" + Raw({6}) + "secret";
    // The count of CONNECT requests decides how an answer starting with 5 is read. Before the
    // first request 05 00 is the choice of method and leads to a CONNECT; after it the same start
    // is a connect reply, and a second CONNECT goes to the receiver behind the proxy. 05 02 asks
    // for the password at first but is a refusal after a CONNECT. Protocol codes such as 1002 do
    // nothing until PorxyOK has set Connected.
    const TDispatchCase cases[] = {
        {"proxy chose no authentication", false, false, 0, Raw({5, 0}), connect,
         TPieceOutcome::Open},
        {"proxy asks for user and password", true, false, 0, Raw({5, 2}), credentials,
         TPieceOutcome::Open},
        {"asked for a password that is off", false, false, 0, Raw({5, 2}), {}, TPieceOutcome::Open},
        {"proxy took the password", true, false, 0, Raw({1, 0}), connect, TPieceOutcome::Open},
        {"proxy connected: CONNECT again", false, false, 1, Raw({5, 0, 0, 1, 1, 2, 3, 4, 0, 80}),
         connect, TPieceOutcome::Open},
        {"receiver's PorxyOK", false, false, 2, "PorxyOK", Message(1001), TPieceOutcome::Open},
        {"proxy refuses every method", false, false, 0, Raw({5, 0xFF}), {}, TPieceOutcome::Failed},
        {"proxy refuses the password", true, false, 0, Raw({1, 1}), {}, TPieceOutcome::Failed},
        {"connect refused",
         false,
         false,
         1,
         Raw({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}),
         {},
         TPieceOutcome::Failed},
        {"01 02 after credentials", true, false, 0, Raw({1, 2}), {}, TPieceOutcome::Failed, true},
        {"05 02 after CONNECT", true, false, 1, Raw({5, 2}), {}, TPieceOutcome::Failed},
        {"one byte", false, false, 0, Raw({5}), {}, TPieceOutcome::Failed},
        {"anything else", false, false, 0, "HTTP/1.1 400", {}, TPieceOutcome::Failed},
        {"piece complete", false, true, 2, Message(1010), {}, TPieceOutcome::Succeeded},
        {"cancel acknowledged", false, true, 2, Message(9002), {}, TPieceOutcome::Cancelled},
        {"failure acknowledged", false, true, 2, Message(9004), {}, TPieceOutcome::Failed},
        {"receiver failed", false, true, 2, Message(9005), {}, TPieceOutcome::Failed},
        {"marker and 19 bytes", false, true, 2, Message(1002).left(19), {}, TPieceOutcome::Failed},
        {"unknown code", false, true, 2, Message(1234), {}, TPieceOutcome::Open},
        {"ready before the exchange is done",
         false,
         false,
         0,
         Message(1002),
         {},
         TPieceOutcome::Open},
    };
    for (const TDispatchCase& c : cases) {
        TSenderSetup setup;
        setup.connection.Authenticate = c.authenticate;
        setup.connection.ConnectRequests = c.connectRequests;
        setup.connection.CredentialsSent = c.credentialsSent;
        setup.data->Connected = c.connected;
        const TSenderReaction reaction = SenderDispatch(c.received, setup.connection);
        // Both sides are shown as hex, since most of these answers are not printable text.
        EXPECT_EQ(reaction.answer.toHex(' '), c.answer.toHex(' ')) << c.name;
        EXPECT_EQ(reaction.outcome, c.outcome) << c.name;
        // The flag turns on exactly when the credentials are the answer, and a flag that was
        // already set stays set.
        EXPECT_EQ(setup.connection.CredentialsSent, c.credentialsSent || c.answer == credentials)
            << c.name;
        if (c.received == "PorxyOK") {
            EXPECT_TRUE(reaction.opened) << c.name;
            EXPECT_TRUE(setup.data->Connected) << c.name;
        }
        // A final code also resets the record. The setup starts with a piece count of 1, so 0
        // proves that the reset took place.
        if (IsFinalCode(reaction.code)) {
            EXPECT_TRUE(reaction.recordReset && setup.data->PieceCount == 0) << c.name;
        }
    }
}

TEST(SenderStep, OpensReadsAndFailsAsTheTableSays)
{
    {
        TSenderSetup setup("abcdef");
        setup.data->Connected = true;
        // The path is compared as UTF-8 although the protocol text is GBK. The two agree as long
        // as the path of the test folder is plain ASCII.
        EXPECT_EQ(SenderStep(1002, setup.connection),
                  Message(1003, "1|" + setup.data->PiecePath.toUtf8() + "|f0|6|"));
        EXPECT_EQ(setup.progress.Maximum(), 6);
        // The six bytes fit into the first block, so 1006 is answered with an empty 1009. The 1009
        // is sent even with nothing left, because it is what tells the receiver that the piece is
        // over.
        EXPECT_EQ(SenderStep(1004, setup.connection), Message(1005, "abcdef"));
        EXPECT_EQ(setup.progress.text, "已经完成 100%");
        EXPECT_EQ(SenderStep(1006, setup.connection), Message(1009));
        EXPECT_TRUE(SenderStep(1010, setup.connection).isEmpty());
    }
    {
        // The stream is not open: the sender reports its own failure.
        TSenderSetup setup;
        setup.data->Connected = true;
        // 1002 was skipped here, and that is the step that opens the stream. Both codes that ask
        // for data must notice this.
        EXPECT_EQ(SenderStep(1004, setup.connection), Message(9003));
        EXPECT_EQ(SenderStep(1008, setup.connection), Message(9003));
    }
    {
        // The piece cannot be opened: nothing is answered, the error is kept for the window.
        TSenderSetup setup;
        setup.data->Connected = true;
        setup.connection.SourceFile = setup.folder.Path("missing");
        EXPECT_TRUE(SenderStep(1002, setup.connection).isEmpty());
        EXPECT_TRUE(setup.connection.Error.contains("missing"));
        EXPECT_FALSE(setup.data->StreamOpen);
    }
    {
        // The file has shrunk below the piece's end since the send began.
        TSenderSetup setup("abcdef");
        setup.data->Connected = true;
        // The file holds <<abcdef>>, 10 bytes. The piece starts at offset 2, so 9 bytes would end
        // at 11. The shortfall is found when the piece is opened, before any data is announced.
        setup.connection.PieceLength = 9; // past the end by one
        EXPECT_TRUE(SenderStep(1002, setup.connection).isEmpty());
        EXPECT_TRUE(setup.connection.Error.contains("f0")) << setup.connection.Error.toStdString();
        EXPECT_FALSE(setup.data->StreamOpen);
    }
    {
        TSenderSetup setup;
        EXPECT_TRUE(SenderStep(1002, setup.connection).isEmpty()) << "not connected";
    }
}

TEST(SenderCancel, Sends9001OnlyOnceConnected)
{
    TSenderSetup setup;
    // Before the connection is up there is no receiver to tell, so the piece counts as cancelled
    // at once. Afterwards 9001 is sent and the outcome stays open until the receiver's 9002
    // arrives.
    TSenderReaction reaction = SenderCancel(setup.connection);
    EXPECT_TRUE(reaction.answer.isEmpty());
    EXPECT_EQ(reaction.outcome, TPieceOutcome::Cancelled);
    setup.data->Connected = true;
    reaction = SenderCancel(setup.connection);
    EXPECT_EQ(reaction.answer, Message(9001));
    EXPECT_EQ(reaction.outcome, TPieceOutcome::Open);
}

TEST(OpeningExchange, BytesOfGreetingConnectAndCredentials)
{
    // The greeting is version 5, the number of methods and the methods themselves. Without a
    // password only method 0 is offered; with one, method 2 for user and password comes ahead of
    // it.
    EXPECT_EQ(MakeGreeting(false), Raw({5, 1, 0}));
    EXPECT_EQ(MakeGreeting(true), Raw({5, 2, 2, 0}));
    EXPECT_EQ(MakeConnectRequest(*ParseDottedIPv4("192.0.2.7"), 43981),
              Raw({5, 1, 0, 1, 192, 0, 2, 7, 0xAB, 0xCD}));
    // An address needs exactly four decimal parts from 0 to 255. Host names, hexadecimal parts,
    // empty parts and shortened forms are refused and not looked up.
    for (const char* bad : {"", "1", "1.2.3", "1.2.3.256", "1.2.3.4.5", "a.b.c.d", "0x7f.0.0.1",
                            "1..2.3", "localhost"})
        EXPECT_FALSE(ParseDottedIPv4(bad)) << bad;
    EXPECT_EQ(MakeCredentials("u", "pw"), Raw({1, 1}) + "u" + Raw({2}) + "pw");
    // Each length travels in a single byte, so a user name must have 1 to 255 bytes. Outside that
    // range the result is empty, and a caller must treat that as a failure rather than send it.
    // The longest name with a one-byte password makes 1 + 1 + 255 + 1 + 1 = 259 bytes.
    EXPECT_TRUE(MakeCredentials("", "pw").isEmpty());
    EXPECT_TRUE(MakeCredentials(QByteArray(256, 'u'), "pw").isEmpty());
    EXPECT_EQ(MakeCredentials(QByteArray(255, 'u'), "p").size(), 1 + 1 + 255 + 1 + 1);
}

TEST(ShowProgress, RoundsHalvesToEven)
{
    // The eighths fall exactly on a half: 12.5 goes down to 12 and 37.5 up to 38, each to the even
    // neighbour. Rounding halves up would give 13 and 63 for the first and third of them. A
    // maximum of 0 is raised to 1 before dividing, so 0 of 0 shows 0% and 1 of 0 shows 100%.
    const struct {
        int position, maximum, percent;
    } cases[] = {{42, 100, 42}, {1, 8, 12}, {3, 8, 38}, {5, 8, 62},  {7, 8, 88},
                 {1, 3, 33},    {2, 3, 67}, {0, 0, 0},  {1, 0, 100}, {6, 6, 100}};
    for (const auto& c : cases) {
        TSocketData data;
        TProgressValues progress;
        progress.maximum = c.maximum;
        progress.position = c.position;
        data.ProgressBar = &progress;
        data.ProgressLabel = &progress;
        ShowProgress(data);
        EXPECT_EQ(S(progress.text), S(QStringLiteral("已经完成 %1%").arg(c.percent)))
            << c.position << "/" << c.maximum;
        EXPECT_GE(progress.maximum, 1);
    }
}

TEST(ResetSocketData, ClosesWhatIsOpenAndKeepsConnected)
{
    TTestFolder folder;
    TSocketData data;
    data.Connected = true;
    data.PieceCount = 3;
    data.PiecePath = "p";
    data.PieceName = "n";
    data.Size = 5;
    data.Remaining = 4;
    // One file is open for reading and one for writing, because the reset has to close both kinds.
    data.Stream = std::make_unique<QFile>(folder.WriteBytes("s", "x"));
    ASSERT_TRUE(data.Stream->open(QIODevice::ReadOnly));
    data.StreamOpen = true;
    data.PieceFile = std::make_unique<QFile>(folder.Path("w"));
    ASSERT_TRUE(data.PieceFile->open(QIODevice::WriteOnly));
    // QFile may still hold these bytes in its buffer. They can be read back below because the
    // reset closes the file, which flushes it.
    data.PieceFile->write("kept");
    data.FileOpen = true;
    ResetSocketData(data);
    // Connected is the one value set above that the reset must leave alone. The other fields go
    // back to what a fresh record holds.
    EXPECT_TRUE(data.Connected);
    EXPECT_EQ(data.PieceCount, 0);
    EXPECT_TRUE(data.PiecePath.isEmpty() && data.PieceName.isEmpty());
    EXPECT_FALSE(data.StreamOpen || data.FileOpen);
    EXPECT_EQ(data.Size, 0);
    EXPECT_EQ(data.Remaining, 0);
    EXPECT_EQ(ReadAll(folder.Path("w")), "kept");
    const std::unique_ptr<TSocketData> fresh = NewSocketData();
    EXPECT_EQ(fresh->PieceCount, 0);
    EXPECT_FALSE(fresh->Connected || fresh->StreamOpen || fresh->FileOpen);
}

// ---------------------------------------------------------------------------
// Whole exchanges between the two step functions, with framing

// How the bytes of one message reach the other side.
enum class TCut { Whole, OneByte };

// Drives a sender and a receiver against each other through the framing
// functions, and records what travels.
class TExchange {
public:
    // Both connections are wired to records, progress values and state that are members of the
    // same object, so an exchange must not be moved or copied. The piece offset is left at its
    // default, as the piece is the whole file here.
    TExchange(const QByteArray& piece, TCut cut) : cut_(cut)
    {
        receivedFolder_ = folder_.Path("MyFiles");
        // The receiver does not create its folder, so this has to happen before Run.
        MakeSureOfFolder(receivedFolder_);
        sendData_->PieceCount = 1;
        sendData_->PiecePath = folder_.Path("send/f0");
        sender_.SourceFile = folder_.WriteBytes("send/f", piece);
        sender_.PieceLength = piece.size();
        sendData_->PieceName = "f0";
        sendData_->ProgressBar = &progress_;
        sendData_->ProgressLabel = &progress_;
        sender_.Data = sendData_.get();
        sender_.PeerAddress = Loopback;
        receiver_.Data = receiveData_.get();
        receiver_.Folder = receivedFolder_;
        receiver_.State = &state_;
    }

    // Runs until the piece has an outcome; returns the trace of messages.
    QStringList Run(const QByteArray& opening)
    {
        QByteArray toReceiver = opening;
        // The limit of 100 rounds keeps a faulty pair of step functions from talking for ever. The
        // largest piece in the tests needs far fewer. An empty message from either side also ends
        // the loop, and the outcome then stays open.
        for (int guard = 0; guard < 100 && outcome_ == TPieceOutcome::Open; ++guard) {
            if (toReceiver.isEmpty())
                break;
            trace_ << ">" + Name(toReceiver);
            // The length is asked for before the message is handled. This order matters, because
            // the receiver sizes data messages by what is still unsent, and handling the message
            // changes that number.
            const TReceiverReply reply = ReceiverHandle(
                Framed(toReceiver,
                       [&](QByteArrayView p) { return ReceiverMessageLength(p, receiver_); }),
                receiver_);
            if (reply.answer.isEmpty())
                break;
            trace_ << "<" + Describe(reply.answer);
            const TSenderReaction reaction = SenderDispatch(
                Framed(reply.answer,
                       [&](QByteArrayView p) { return SenderMessageLength(p, sender_); }),
                sender_);
            outcome_ = reaction.outcome;
            toReceiver = reaction.answer;
        }
        return trace_;
    }

    TPieceOutcome Outcome() const { return outcome_; }
    QByteArray Received() const
    {
        // There is no ticket until a piece has been accepted, so an exchange that broke off
        // earlier gives empty bytes.
        return receiver_.Ticket ? ReadAll(receivedFolder_ + '/' + receiver_.Ticket->PieceFile)
                                : QByteArray();
    }
    const TReceiverConnection& Receiver() const { return receiver_; }
    const TProgressValues& Progress() const { return progress_; }
    const TSocketData& SendData() const { return *sendData_; }

private:
    static QString Name(const QByteArray& message)
    {
        // Protocol messages are traced by their code, data messages with the payload size added,
        // as in 1005(1024). Opening bytes have no marker and appear as hex.
        if (message.startsWith("QUILLMER-LINK01 ") && message.size() >= 20) {
            const QString code = QString::fromLatin1(message.mid(16, 4));
            if (code == "1005" || code == "1007" || code == "1009")
                return code + QStringLiteral("(%1)").arg(message.size() - 20);
            return code;
        }
        return QString::fromLatin1(message.toHex(' '));
    }

    // Hands the message over as the cut says, and checks that the framing
    // waits for every shorter part and takes the whole message at once.
    QByteArrayView Framed(const QByteArray& message,
                          const std::function<qsizetype(QByteArrayView)>& length)
    {
        // Every shorter part, from one byte up to the size less one, must give 0, which means wait
        // for more. The step function still receives the complete message afterwards; the cut
        // tests the framing alone.
        if (cut_ == TCut::OneByte) {
            for (qsizetype n = 1; n < message.size(); ++n)
                EXPECT_EQ(length(QByteArrayView(message).first(n)), 0)
                    << S(Name(message)) << " taken after " << n << " bytes";
        }
        EXPECT_EQ(length(message), message.size()) << S(Name(message));
        // The result is a view of the caller's bytes, so the message has to live until the step
        // function has returned. In Run both messages are locals that do.
        return message;
    }

    // Declared first and so destroyed last, which means the records close their files while the
    // folder object still exists.
    TTestFolder folder_;
    QString receivedFolder_;
    TCut cut_;
    TReceiveState state_;
    std::unique_ptr<TSocketData> sendData_ = NewSocketData();
    std::unique_ptr<TSocketData> receiveData_ = NewSocketData();
    TSenderConnection sender_;
    TReceiverConnection receiver_;
    TProgressValues progress_;
    TPieceOutcome outcome_ = TPieceOutcome::Open;
    QStringList trace_;
};

struct TSequenceCase {
    qsizetype size;
    QStringList messages; // the data messages and their answers
};

TEST(Exchange, MessageSequencesByPieceSize)
{
    // The first 1024 bytes go in 1005, then 1007 carries full blocks while more than 1024 bytes
    // remain, and 1009 takes the rest. After the first block of 3072, 2048 remain, so one 1007
    // follows and 1009 is full. At 3073, 2049 and then 1025 remain, so two 1007 go out and 1009
    // has a single byte.
    const TSequenceCase cases[] = {
        {0, {">1005(0)", "<1006", ">1009(0)", "<1010"}},
        {1, {">1005(1)", "<1006", ">1009(0)", "<1010"}},
        {1024, {">1005(1024)", "<1006", ">1009(0)", "<1010"}},
        {1025, {">1005(1024)", "<1006", ">1009(1)", "<1010"}},
        {2048, {">1005(1024)", "<1006", ">1009(1024)", "<1010"}},
        {3072, {">1005(1024)", "<1006", ">1007(1024)", "<1008", ">1009(1024)", "<1010"}},
        {3073,
         {">1005(1024)", "<1006", ">1007(1024)", "<1008", ">1007(1024)", "<1008", ">1009(1)",
          "<1010"}},
    };
    // The expected trace is the same for both cuts, as the way the bytes arrive must not change
    // the conversation.
    for (TCut cut : {TCut::Whole, TCut::OneByte}) {
        for (const TSequenceCase& c : cases) {
            const QByteArray piece = Pattern(c.size, static_cast<quint32>(c.size + 7));
            TExchange exchange(piece, cut);
            // The opening does not depend on the piece, so it is written once here and the table
            // holds just the data messages.
            const QStringList expected =
                QStringList{">05 01 00", "<PorxyOK", ">1001", "<1002", ">1003", "<1004"} +
                c.messages;
            EXPECT_EQ(exchange.Run(MakeGreeting(false)), expected) << "size " << c.size;
            EXPECT_EQ(exchange.Outcome(), TPieceOutcome::Succeeded) << "size " << c.size;
            EXPECT_EQ(exchange.Received(), piece) << "size " << c.size;
            EXPECT_TRUE(exchange.Receiver().PieceWhole) << "size " << c.size;
            // An empty piece's bar has no length: it shows 0 of at least 1.
            EXPECT_EQ(S(exchange.Progress().text), c.size ? "已经完成 100%" : "已经完成 0%")
                << "size " << c.size;
            EXPECT_FALSE(exchange.SendData().StreamOpen) << "the record is reset after 1010";
        }
    }
}

TEST(Exchange, RelayedConnectRequestCutAfterItsFirstThreeBytes)
{
    // Behind a proxy the receiver sees the sender's CONNECT request. When only
    // 05 01 00 has come, it reads as a whole greeting and is answered; the
    // other 7 bytes then arrive and are taken as its rest, not as a message.
    TTestFolder folder;
    const std::unique_ptr<TSocketData> data = NewSocketData();
    // No piece is announced in this test, so the connection can do without a state.
    TReceiverConnection connection = Receiver(data.get(), folder.Path(), nullptr);
    const QByteArray request = MakeConnectRequest(Loopback, 43981);
    QByteArray pending = request.left(3);
    ASSERT_EQ(ReceiverMessageLength(pending, connection), 3);
    EXPECT_EQ(ReceiverHandle(pending, connection).answer, "PorxyOK");
    // These four bytes are the address type and the first three bytes of the address. Since the
    // greeting has been answered, the framing now waits for all 7 remaining bytes and does not
    // judge these as a wrong marker.
    pending = request.mid(3, 4);
    EXPECT_EQ(ReceiverMessageLength(pending, connection), 0);
    // The rest of the request and the next message arrive together. The framing has to stop after
    // 7 bytes, or the 1001 header would be swallowed with them.
    pending = request.mid(3) + Message(1001);
    ASSERT_EQ(ReceiverMessageLength(pending, connection), 7);
    const TReceiverReply tail = ReceiverHandle(QByteArrayView(pending).first(7), connection);
    // The greeting has already been answered, so a second PorxyOK here would put the two sides out
    // of step.
    EXPECT_TRUE(tail.answer.isEmpty());
    EXPECT_FALSE(tail.final);
    pending.remove(0, 7);
    ASSERT_EQ(ReceiverMessageLength(pending, connection), 20);
    EXPECT_EQ(ReceiverHandle(pending, connection).answer, Message(1002));
}

// A length of 0 means that more bytes are needed. Any other value is the number of bytes to take
// from the front of what is pending.
struct TLengthCase {
    const char* name;
    QByteArray pending;
    qsizetype length;
};

TEST(ReceiverMessageLength, KnowsWhereEachMessageEnds)
{
    // Bytes that can no longer become a message are taken in full at once, so the handler can
    // refuse them without waiting. Information text ends after its fourth bar: 20 + 12 = 32, and
    // pending junk behind that bar goes with it. A zero byte ends the text too. A CONNECT by name
    // is 4 bytes, a length byte, the name and 2 for the port, so 9 for ab.
    const TLengthCase cases[] = {
        {"nothing", {}, 0},
        {"part of a header", Message(1001).left(12), 0},
        {"header", Message(1001), 20},
        {"header and the start of more", Message(1001) + "QUILL", 20},
        {"wrong marker is taken at once", "QUILLMER-LINK99", 15},
        {"not a marker at all", "GET / HTTP/1.1", 14},
        {"code no number", QByteArray("QUILLMER-LINK01 1x01abc"), 23},
        {"information text unfinished", Message(1003, "2|C:\\a|a1|"), 0},
        {"information text", Message(1003, "2|C:\\a|a1|7|"), 32},
        {"information text with junk", Message(1003, "2|C:\\a|a1|7|junk"), 36},
        {"information text with a zero byte", Message(1003, QByteArray("2|x\0", 4)), 24},
        {"first block unknown size", Message(1005, "abc"), 20},
        {"1007 waits for 1024 bytes", Message(1007, QByteArray(1000, 'x')), 0},
        {"1007", Message(1007, QByteArray(1024, 'x')), 1044},
        {"greeting unfinished", Raw({5, 2, 2}), 0},
        {"greeting", Raw({5, 1, 0}), 3},
        {"greeting with two methods", Raw({5, 2, 2, 0}), 4},
        {"connect unfinished", Raw({5, 1, 0, 1, 127, 0}), 0},
        {"connect", Raw({5, 1, 0, 1, 127, 0, 0, 1, 0xAB, 0xCD}), 10},
        {"connect by name", Raw({5, 1, 0, 3, 2, 'a', 'b', 0xAB, 0xCD}), 9},
        {"version byte alone", Raw({5}), 0},
    };
    TReceiverConnection connection;
    for (const TLengthCase& c : cases)
        EXPECT_EQ(ReceiverMessageLength(c.pending, connection), c.length) << c.name;

    // Data messages are sized by what is left of the announced piece.
    connection.Unsent = 1500;
    // With 1500 bytes left, a 1005 carries a full block, so 1023 bytes are one short. Of 1030
    // bytes, 1024 are taken and 6 stay pending for the next message.
    EXPECT_EQ(ReceiverMessageLength(Message(1005, QByteArray(1023, 'x')), connection), 0);
    EXPECT_EQ(ReceiverMessageLength(Message(1005, QByteArray(1030, 'x')), connection), 1044);
    // 476 is what remains of 1500 after one block of 1024. A 1009 carries exactly that rest, 20 +
    // 476 = 496 bytes with its header, and with nothing left the header stands alone.
    connection.Unsent = 476;
    EXPECT_EQ(ReceiverMessageLength(Message(1009, QByteArray(475, 'x')), connection), 0);
    EXPECT_EQ(ReceiverMessageLength(Message(1009, QByteArray(476, 'x')), connection), 496);
    connection.Unsent = 0;
    EXPECT_EQ(ReceiverMessageLength(Message(1009), connection), 20);
}

TEST(SenderMessageLength, KnowsWhereEachAnswerEnds)
{
    TSenderConnection connection;
    // No CONNECT has been sent yet, so 05 00 is complete with two bytes. Bytes that fit no known
    // answer are taken whole, as on the receiver's side.
    const TLengthCase beforeConnect[] = {
        {"part of a header", Message(1002).left(19), 0},
        {"header", Message(1002), 20},
        {"part of PorxyOK", "Porx", 0},
        {"PorxyOK", "PorxyOK", 7},
        {"method choice", Raw({5, 0}), 2},
        {"method choice unfinished", Raw({5}), 0},
        {"password asked", Raw({5, 2}), 2},
        {"password taken", Raw({1, 0}), 2},
        {"something else", "HTTP/1.0 200", 12},
    };
    for (const TLengthCase& c : beforeConnect)
        EXPECT_EQ(SenderMessageLength(c.pending, connection), c.length) << c.name;
    // From now on the same first bytes 05 00 start a connect reply, whose length depends on the
    // address type.
    connection.ConnectRequests = 1;
    // A reply has 4 fixed bytes, the address and 2 for the port: 4 + 4 + 2 = 10 for IPv4 and 4 +
    // 16 + 2 = 22 for IPv6. A refusal shows in its second byte, so it is taken after two bytes
    // without waiting for an address.
    const TLengthCase afterConnect[] = {
        {"connect reply unfinished", Raw({5, 0, 0, 1, 10, 0}), 0},
        {"connect reply", Raw({5, 0, 0, 1, 10, 0, 0, 1, 0x1F, 0x90}), 10},
        {"connect reply with IPv6 address", Raw({5, 0, 0, 4}) + QByteArray(18, 'a'), 22},
        {"connect refused", Raw({5, 5, 0, 1}), 2},
    };
    for (const TLengthCase& c : afterConnect)
        EXPECT_EQ(SenderMessageLength(c.pending, connection), c.length) << c.name;
}

} // namespace
