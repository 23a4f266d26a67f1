/*
 * Checks that text cut to a byte limit keeps whole characters, on a QString and on its encoded
 * bytes alike, and that decoding undoes encoding.
 */
#include "Gbk.h"

#include <gtest/gtest.h>

namespace {

TEST(Gbk, EncodesChineseAsTwoBytesAndAsciiAsOne)
{
    EXPECT_EQ(Gbk::encode(u"张三(15)"), QByteArray("\xD5\xC5\xC8\xFD(15)"));
    EXPECT_EQ(Gbk::decode("\xD5\xC5\xC8\xFD(15)"), u"张三(15)");
    EXPECT_EQ(Gbk::byteLength(u"张三(15)"), 8);
    EXPECT_EQ(Gbk::byteLength(u""), 0);
    // Outside GBK: GB18030 still encodes it, in four bytes, and it comes back.
    EXPECT_EQ(Gbk::byteLength(u"😀"), 4);
    EXPECT_EQ(Gbk::decode(Gbk::encode(u"a😀€b")), u"a😀€b");
}

struct CutCase {
    const char16_t* text;
    qsizetype maxBytes;
    const char16_t* expected;
};

TEST(Gbk, LeftCutNeverSplitsACharacter)
{
    // 张三 takes four bytes, so a limit of 3 leaves 张; ab😀 needs 2 + 4 = 6, so a limit of 5 drops
    // the whole 😀.
    const CutCase cases[] = {
        {u"abc", 5, u"abc"}, {u"abc", 2, u"ab"},  {u"abc", 0, u""},     {u"张三", 4, u"张三"},
        {u"张三", 3, u"张"}, {u"张三", 1, u""},   {u"a张b", 2, u"a"},   {u"a张b", 3, u"a张"},
        {u"ab😀c", 5, u"ab"}, {u"ab😀c", 3, u"ab"}, {u"ab😀c", 6, u"ab😀"}, {u"😀", 2, u""},
    };
    for (const CutCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(Gbk::leftBytes(text, c.maxBytes), QString::fromUtf16(c.expected))
            << text.toStdString() << " cut at " << c.maxBytes;
        // The byte overload must cut where the QString one does, or decoding would not give the
        // same text.
        const QByteArray bytes = Gbk::leftBytes(Gbk::encode(text), c.maxBytes);
        EXPECT_EQ(Gbk::decode(bytes), QString::fromUtf16(c.expected));
    }
}

TEST(Gbk, ByteCutOfTruncatedInputStaysWithinBounds)
{
    // A lead byte at the very end, and a four-byte sequence cut short.
    EXPECT_EQ(Gbk::boundaryAtOrBefore("ab\xD5", 3), 3);
    EXPECT_EQ(Gbk::boundaryAtOrBefore("ab\xD5\xC5", 3), 2);
    EXPECT_EQ(Gbk::boundaryAtOrBefore("a\x81\x30\x81", 3), 1);
    // A limit past the end gives the length, 3, even though the last sequence is incomplete.
    EXPECT_EQ(Gbk::boundaryAtOrBefore("a\x81\x30", 9), 3);
}

} // namespace
