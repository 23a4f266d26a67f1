/*
 * Pins down the reading rules of TProfileFile: how lines become sections and keys, and when a
 * caller gets its default instead of a value. Small cases go through parse, which encodes the text
 * as GBK and hands it to TProfileFile::Parse; the file cases go through Load. ReadString,
 * ReadInteger and ReadBool are then asked for a section and a key. String cases are also read by
 * way of FindSection and IndexName, and both ways must agree.
 */
#include "Gbk.h"
#include "TProfileFile.h"
#include "TestFiles.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// The encoding matters for the length test: limits count GBK bytes, of which a Chinese character
// takes two.
TProfileFile parse(const QString& text)
{
    return TProfileFile::Parse(Gbk::encode(text));
}

struct StringCase {
    const char* name;
    const char16_t* file;
    const char* section;
    const char* key;
    // An empty string here means that the key was found with an empty value, which must not yield
    // the default.
    const char16_t* expected; // nullptr: the default
};

TEST(TProfileFile, ReadsStringsByTheProfileRules)
{
    const StringCase cases[] = {
        {"plain", u"[A]\nk=v\n", "A", "k", u"v"},
        {"section case ignored", u"[ToolSOptions]\nk=v\n", "ToolsOptions", "k", u"v"},
        {"key case ignored", u"[A]\nToolCount=3\n", "a", "TOOLCOUNT", u"3"},
        {"first line wins", u"[A]\nk=first\nk=second\n", "A", "k", u"first"},
        {"first line wins across repeated sections", u"[A]\nk=1\n[B]\n[a]\nk=2\nj=3\n", "A", "k",
         u"1"},
        {"repeated section adds keys", u"[A]\nk=1\n[B]\n[a]\nk=2\nj=3\n", "A", "j", u"3"},
        {"value after first =", u"[A]\nConnectString=Provider=SQLite;Data Source=x.db\n", "A",
         "ConnectString", u"Provider=SQLite;Data Source=x.db"},
        {"blanks trimmed", u"[A]\n  k \t=  a b  \n", "A", "k", u"a b"},
        {"empty value", u"[A]\nk=\n", "A", "k", u""},
        {"GBK text", u"[中文]\n名称=张三\n", "中文", "名称", u"张三"},
        {"CRLF lines", u"[A]\r\nk=v\r\nj=w\r\n", "A", "j", u"w"},
        {"line without =", u"[A]\nk\nk=v\n", "A", "k", u"v"},
        {"section without ] is no header", u"[A]\n[B\nk=v\n", "A", "k", u"v"},
        {"section without ] starts nothing", u"[A]\n[B\nk=v\n", "B", "k", nullptr},
        {"key before any section", u"k=v\n[A]\n", "A", "k", nullptr},
        {"missing section", u"[A]\nk=v\n", "B", "k", nullptr},
        {"missing key", u"[A]\nk=v\n", "A", "j", nullptr},
        {"no newline at end", u"[A]\nk=v", "A", "k", u"v"},
        {"blanks around section name", u"[ A ]\nk=v\n", "A", "k", u"v"},
        {"last ] closes the header", u"[A]x]\nk=v\n", "A]x", "k", u"v"},
    };
    for (const StringCase& c : cases) {
        const TProfileFile ini = parse(QString::fromUtf16(c.file));
        // A text that none of the case files contains, so a returned default cannot be mistaken
        // for a stored value.
        const QString expected = c.expected ? QString::fromUtf16(c.expected) : "<default>";
        EXPECT_EQ(
            ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), "<default>"),
            expected)
            << c.name;
        // Reading the same key through its section, looked up once.
        const TProfileFile::Section* section = ini.FindSection(QString::fromUtf8(c.section));
        // The section pointer is passed on unchecked, so in the missing-section case this overload
        // has to return the default as well. The key goes through IndexName first, and "TOOLCOUNT"
        // must still find ToolCount.
        EXPECT_EQ(TProfileFile::ReadString(
                      section, TProfileFile::IndexName(QString::fromUtf8(c.key)), "<default>"),
                  expected)
            << c.name << " (by section)";
    }
}

TEST(TProfileFile, CutsValuesAt2047BytesWithoutSplittingACharacter)
{
    const QString exact = QString(2047, u'x');
    const QString longer = QString(2047, u'y') + "zzz";
    // 1023 Chinese characters take 2046 bytes; the next one would end at 2048.
    const QString chinese = QString(1100, u'中');
    const QString tenThousand = QString(10000, u'q');
    // All four values share one file, so the part cut from "longer" must be dropped and not be
    // taken for the start of the next line.
    const TProfileFile ini = parse("[A]\nexact=" + exact + "\nlonger=" + longer +
                                   "\nchinese=" + chinese + "\nhuge=" + tenThousand + "\n");
    EXPECT_EQ(ini.ReadString("A", "exact"), exact);
    EXPECT_EQ(ini.ReadString("A", "longer"), QString(2047, u'y'));
    EXPECT_EQ(ini.ReadString("A", "chinese"), QString(1023, u'中'));
    EXPECT_EQ(ini.ReadString("A", "huge"), QString(2047, u'q'));
}

struct IntCase {
    const char* value;
    qint32 expected;
};

// The whole value must be a number: "12abc" gives the default, not 12. Values above 2147483647
// give the default too, so 2147483648, one more than fits, is refused.
TEST(TProfileFile, ReadsNumbersInDecimalOrHexElseTheDefault)
{
    const IntCase cases[] = {
        {"42", 42},
        {"0x1A", 26},
        {"0X1a", 26},
        {"-7", -7},
        {"+7", 7},
        {"0x", -1},
        {"abc", -1},
        {"", -1},
        {"12abc", -1},
        {"1.5", -1},
        {"0xG", -1},
        {"0xFFFFFFFF", -1},
        {"0x7FFFFFFF", 2147483647},
        {"2147483648", -1},
        {"0x100000000", -1},
        {"0x-1", -1},
        {"0", 0},
        {"007", 7},
    };
    for (const IntCase& c : cases) {
        const TProfileFile ini = parse(QString("[A]\nn=") + c.value + "\n");
        // The default is -1, so -1 in the table marks a refused value.
        EXPECT_EQ(ini.ReadInteger("A", "n", -1), c.expected) << "value '" << c.value << "'";
    }
    EXPECT_EQ(parse("[A]\n").ReadInteger("A", "n", 5), 5);
}

// Any number but zero is true, negative and hexadecimal ones included. A word is no number, so
// "true" yields whichever default the caller passed, as the two reads of "word" show.
TEST(TProfileFile, ReadsBooleansAsNumbers)
{
    const TProfileFile ini = parse("[A]\nz=0\none=1\nneg=-3\nhex=0x10\nword=true\n");
    EXPECT_FALSE(ini.ReadBool("A", "z", true));
    EXPECT_TRUE(ini.ReadBool("A", "one", false));
    EXPECT_TRUE(ini.ReadBool("A", "neg", false));
    EXPECT_TRUE(ini.ReadBool("A", "hex", false));
    EXPECT_FALSE(ini.ReadBool("A", "word", false));
    EXPECT_TRUE(ini.ReadBool("A", "word", true));
    EXPECT_TRUE(ini.ReadBool("A", "missing", true));
}

TEST(TProfileFile, SurvivesFilesThatAreNoProfileFiles)
{
    TTestFolder folder;
    EXPECT_FALSE(TProfileFile::Load(folder.Path("missing.ini")).Contains("A", "k"));
    EXPECT_FALSE(TProfileFile::Load(folder.WriteBytes("empty.ini", {})).Contains("A", "k"));

    QByteArray garbage(1 << 20, '\0');
    // The fixed seed makes the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(20261216);
    for (char& b : garbage)
        b = static_cast<char>(rng.bounded(256));
    // Put in front because the first line wins: even if the random bytes happened to form another
    // k in a section A, this value would stand.
    garbage.prepend("[A]\nk=v\n");
    const TProfileFile binary = TProfileFile::Load(folder.WriteBytes("garbage.ini", garbage));
    EXPECT_EQ(binary.ReadString("A", "k"), "v");
}

TEST(TProfileFile, ReadsAHundredMegabyteFile)
{
    TTestFolder folder;
    QByteArray body;
    body.reserve(100 << 20);
    body += "[Big]\nfirst=1\n";
    // Each line takes 125 bytes, so the loop adds roughly 839,000 copies of one key, and the file
    // tests many duplicates as well as sheer size.
    const QByteArray line = "key" + QByteArray(80, 'k') + "=" + QByteArray(40, 'v') + "\n";
    while (body.size() < (100 << 20))
        body += line;
    body += "[Tail]\nlast=0x20\n";
    const TProfileFile ini = TProfileFile::Load(folder.WriteBytes("big.ini", body));
    EXPECT_EQ(ini.ReadInteger("Big", "first", 0), 1);
    // Tail follows the bulk of the file, so finding it shows that parsing reached the end. 0x20 is
    // 32.
    EXPECT_EQ(ini.ReadInteger("tail", "LAST", 0), 32);
}

} // namespace
