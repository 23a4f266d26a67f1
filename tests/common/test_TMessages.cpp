/*
 * Checks that a scoped recorder takes the place of TMessages::Instance(), logs calls in order and
 * gives way again when its scope ends.
 */
#include "TMessages.h"

#include <gtest/gtest.h>

TEST(TMessages, RecorderKeepsMessagesAndAnswersFromItsScript)
{
    TScopedMessageRecorder recorder;
    recorder.answers = {true, false};
    TMessages& m = TMessages::Instance();
    m.Error(u"不能连接"_qs);
    EXPECT_TRUE(m.Question(u"删除?"_qs));
    EXPECT_FALSE(m.Question(u"再删除?"_qs));
    // Both scripted answers are used up by now, and an empty script answers false.
    EXPECT_FALSE(m.Question(u"script ran out"_qs));
    m.Warning("w", "caption");

    using K = TMessages::Kind;
    const QList<TMessageRecorder::Entry> expected = {
        {K::Error, u"不能连接"_qs, {}},   {K::Question, u"删除?"_qs, {}},
        {K::Question, u"再删除?"_qs, {}}, {K::Question, "script ran out", {}},
        {K::Warning, "w", "caption"},
    };
    EXPECT_EQ(recorder.entries, expected);
}

TEST(TMessages, ScopedRecorderRestoresThePreviousInstance)
{
    TScopedMessageRecorder outer;
    {
        TScopedMessageRecorder inner;
        TMessages::Instance().Information("inner");
        EXPECT_EQ(inner.Texts(), QStringList{"inner"});
    }
    // The inner recorder is destroyed by now, so this call must reach outer, whose list holds only
    // this text.
    TMessages::Instance().Information("outer");
    EXPECT_EQ(outer.Texts(), QStringList{"outer"});
}
