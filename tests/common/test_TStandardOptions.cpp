#include "TStandardOptions.h"

#include <gtest/gtest.h>

namespace {

using TStandardOptions::TOptions;

// The one form every command takes: "--name", its value the next argument.
TEST(TOptions, ReadsFlagsAndValuesInTheirOwnForm)
{
    TOptions options({"overwrite"}, {"to", "key"});
    ASSERT_TRUE(options.Parse(
        {"--key", "a=1", "--to", "--overwrite", "--key", "-2", "--to", "x=y", "--overwrite"}))
        << options.Wrong().toStdString();
    EXPECT_TRUE(options.IsSet("overwrite"));
    // A value is the next argument, whatever it looks like; the last one counts.
    EXPECT_EQ(options.Values("to"), QStringList({"--overwrite", "x=y"}));
    EXPECT_EQ(options.Value("to"), "x=y");
    EXPECT_EQ(options.Values("key"), QStringList({"a=1", "-2"}));
    EXPECT_TRUE(options.Repeated());

    TOptions once({"overwrite"}, {"to"});
    ASSERT_TRUE(once.Parse({"--to", "--"}));
    EXPECT_EQ(once.Value("to"), "--");
    EXPECT_FALSE(once.IsSet("overwrite"));
    EXPECT_FALSE(once.Repeated());
}

// What QCommandLineParser would take but the programs never did: each is
// named as the wrong argument, the first in order.
TEST(TOptions, NamesTheFirstWrongArgument)
{
    const struct {
        QStringList arguments;
        QString wrong;
        bool missingValue;
    } cases[] = {
        {{"--frob"}, "--frob", false},
        {{"--to", "x", "--frob", "1", "--to"}, "--frob", false},
        {{"--to=x"}, "--to=x", false},
        {{"--overwrite=yes"}, "--overwrite=yes", false},
        {{"--to", "x", "--"}, "--", false},
        {{"--", "--to", "x"}, "--", false},
        {{"-to", "x"}, "-to", false},
        {{"-o"}, "-o", false},
        {{"--to", "x", "stray", "--overwrite"}, "stray", false},
        {{"-"}, "-", false},
        {{""}, "", false},
        {{"--overwrite", "--to"}, "--to", true},
        {{"--TO", "x"}, "--TO", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        TOptions options({"overwrite"}, {"to"});
        EXPECT_FALSE(options.Parse(c.arguments));
        EXPECT_EQ(options.Wrong(), c.wrong);
        EXPECT_EQ(options.MissingValue(), c.missingValue);
    }
}

// Operands, where a command takes them, stand among the options; an
// argument beginning with '-' is never one.
TEST(TOptions, OperandsWhereTaken)
{
    TOptions options({"flag"}, {"to"}, true);
    ASSERT_TRUE(options.Parse({"R", "--flag", "x", "--to", "-y", "z"}));
    EXPECT_EQ(options.Positional(), QStringList({"R", "x", "z"}));
    EXPECT_EQ(options.Value("to"), "-y");

    for (const QStringList& wrong :
         {QStringList{"R", "-"}, QStringList{"--", "R"}, QStringList{"R", "--help"}}) {
        TOptions operands({}, {}, true);
        EXPECT_FALSE(operands.Parse(wrong)) << wrong.join(' ').toStdString();
        EXPECT_TRUE(TStandardOptions::IsOption(operands.Wrong())) << wrong.join(' ').toStdString();
    }
}

} // namespace
