/*
 * Follows a typed query value on its way to the database. A column's class and declared type give
 * a form, the form converts the typed text or refuses it, and a refused text is quoted back in a
 * message. The remaining tests cover the owner prefix worked out from connection parameters, and
 * the operators with the LIKE patterns built for the two text ones. The functions are called
 * directly on tables of cases, with no window and no shared state, so the tests can run in any
 * order.
 */
#include "TDataQuery.h"
#include "TQueryValue.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(QueryValue, FormFollowsTheColumnsClassAndDeclaredType)
{
    // Only the DateTime class needs the declared type to decide, and there letter case makes no
    // difference: "DATE" and "date" both give Date. Boolean, Bytes and Unknown have no form of
    // their own and fall back to Text.
    const struct {
        TColumnClass cls;
        QString declared;
        TValueForm form;
    } cases[] = {
        {TColumnClass::WholeNumber, "integer", TValueForm::WholeNumber},
        {TColumnClass::RealNumber, "float8", TValueForm::Number},
        {TColumnClass::Currency, "money", TValueForm::Number},
        {TColumnClass::Decimal, "DECIMAL(10,2)", TValueForm::Number},
        {TColumnClass::DateTime, "DATE", TValueForm::Date},
        {TColumnClass::DateTime, "date", TValueForm::Date},
        {TColumnClass::DateTime, "DATETIME", TValueForm::DateTime},
        {TColumnClass::DateTime, "timestamp", TValueForm::DateTime},
        {TColumnClass::DateTime, "time", TValueForm::Time},
        {TColumnClass::Text, "varchar(40)", TValueForm::Text},
        {TColumnClass::Boolean, "bool", TValueForm::Text},
        {TColumnClass::Bytes, "varbinary", TValueForm::Text},
        {TColumnClass::Unknown, "", TValueForm::Text},
    };
    for (const auto& c : cases) {
        TDBColumn column;
        column.Class = c.cls;
        column.DeclaredType = c.declared;
        EXPECT_EQ(ValueFormOf(column), c.form) << c.declared.toStdString();
    }
}

TEST(QueryValue, TypedTextsConvertToTheOneFormDatabasesRead)
{
    // An empty optional means the text is refused. Whole numbers are normalised, so "007" becomes
    // "7", while twenty nines are refused because they exceed even an unsigned 64-bit integer. A
    // Number keeps its spelling apart from blanks and a leading plus: "1e3" stays, "+.5" becomes
    // ".5". A date alone is a valid DateTime at midnight. Text is only trimmed, and its quotes are
    // neither doubled nor removed.
    const struct {
        TValueForm form;
        QString typed;
        std::optional<QString> value;
    } cases[] = {
        {TValueForm::WholeNumber, " 42 ", "42"},
        {TValueForm::WholeNumber, "-7", "-7"},
        {TValueForm::WholeNumber, "007", "7"},
        {TValueForm::WholeNumber, "abc", std::nullopt},
        {TValueForm::WholeNumber, "1.5", std::nullopt},
        {TValueForm::WholeNumber, "99999999999999999999", std::nullopt},
        {TValueForm::Number, "12.5", "12.5"},
        {TValueForm::Number, "+.5", ".5"},
        {TValueForm::Number, "1e3", "1e3"},
        {TValueForm::Number, "-3", "-3"},
        {TValueForm::Number, "1,5", std::nullopt},
        {TValueForm::Number, "nan", std::nullopt},
        {TValueForm::Number, "1 or 1=1", std::nullopt},
        {TValueForm::Date, "2020-01-05", "2020-01-05"},
        {TValueForm::Date, " 2020-01-05 ", "2020-01-05"},
        {TValueForm::Date, "32/13", std::nullopt},
        {TValueForm::Date, "2020-02-30", std::nullopt},
        {TValueForm::Time, "8:30", "08:30:00"},
        {TValueForm::Time, "25:00", std::nullopt},
        {TValueForm::DateTime, "2020-01-05", "2020-01-05 00:00:00"},
        {TValueForm::DateTime, "2020-01-05 8:30:15", "2020-01-05 08:30:15"},
        {TValueForm::DateTime, "2020-01-05 later", std::nullopt},
        {TValueForm::Text, "  O'Brien ", "O'Brien"},
        {TValueForm::Text, "x' OR '1'='1", "x' OR '1'='1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertValue(c.form, c.typed), c.value)
            << c.typed.toStdString() << " as form " << int(c.form);
}

TEST(QueryValue, TheMessageNamesTheFieldAndTheExpectedForm)
{
    EXPECT_EQ(ValueFormMessage(u"数量"_qs, u"abc"_qs, TValueForm::WholeNumber),
              u"查询值“abc”不适用于字段“数量”：该字段的值应为整数，例如 128。"_qs);
    EXPECT_EQ(ValueFormMessage(u"生日"_qs, u"32/13"_qs, TValueForm::Date),
              u"查询值“32/13”不适用于字段“生日”：该字段的值应为日期，例如 2024-03-15。"_qs);
}

TEST(QueryPrefix, UserAndProductDecideAndNoUserKeepsThePrevious)
{
    // Names and values pair up by position. A missing "User ID" entry keeps the previous prefix,
    // but an entry with an empty value clears it: "old." becomes "". With a user present, the
    // product decides between "sa." and no prefix.
    const struct {
        QStringList names, values;
        QString previous, prefix;
    } cases[] = {
        {{"User ID", "DBMS Name"}, {"sa", "Oracle"}, "", "sa."},
        {{"User ID", "DBMS Name"}, {"sa", "MS Jet"}, "old.", ""},
        {{"User ID"}, {""}, "old.", ""},
        {{"DBMS Name"}, {"Oracle"}, "old.", "old."},
        {{}, {}, "", ""},
        // Names match exactly: another spelling is no user.
        {{"user id"}, {"sa"}, "old.", "old."},
    };
    for (const auto& c : cases) {
        TINIParams catalogue;
        catalogue.DBParamsNameOptions = c.names;
        catalogue.DBParamsValueOptions = c.values;
        // The count is a field of its own beside the two lists, so it has to be set to agree with
        // them.
        catalogue.DBParamsCount = int(c.names.size());
        EXPECT_EQ(QueryPrefixFor(catalogue, c.previous), c.prefix)
            << c.names.join(',').toStdString();
    }
}

TEST(QueryOperators, TheSixInTheWindowsOrderThenTheTwoTextOperators)
{
    // The list is compared in order, and the query window's operator box is expected to show the
    // same order.
    EXPECT_EQ(TDataQuery::Operators(),
              (QStringList{">", ">=", "=", "<=", "<", "<>", u"包含"_qs, u"开头是"_qs}));
    for (const QString& op : TDataQuery::Operators())
        EXPECT_EQ(TDataQuery::IsTextOperator(op), op == u"包含" || op == u"开头是");
}

TEST(QueryOperators, TextPatternsEscapeWildcardsAndTheEscapeCharacter)
{
    // The escape character is "!". "50%" becomes "50!%" and then gets a bare % on both sides,
    // giving "%50!%%", while 开头是 adds only the trailing one. A typed "!" is doubled, or it would
    // escape the character after it. Quotes pass through unchanged.
    const struct {
        QString op, value, pattern;
    } cases[] = {
        {u"包含"_qs, "50%", "%50!%%"},
        {u"开头是"_qs, "a_b", "a!_b%"},
        {u"包含"_qs, "x!y", "%x!!y%"},
        {u"开头是"_qs, u"北京'"_qs, u"北京'%"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDataQuery::LikePattern(c.op, c.value), c.pattern) << c.value.toStdString();
}

} // namespace
