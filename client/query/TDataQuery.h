#pragma once

#include "TINIParams.h"
#include "TQueryResult.h"
#include "TStatement.h"
#include "TSystemList.h"

#include <QString>
#include <QStringList>

class TDBDataModule;

// The query window without its widgets: a catalogue and table prefix of its
// own (the main window's stay untouched), the choice of system, table and
// field, the statement with the bound value, and the result rows. The window
// and `ffdcheck query` both run it.
//
//     TDataQuery query(programFolder, systems, viewRecFlag, db);
//     query.ChooseSystem(0);   // also chooses its first table
//     query.ChooseTable(1);
//     TQueryResult result;
//     if (query.Query(field, QStringLiteral(">="), QStringLiteral("100"), result) ==
//     TDataQuery::Ran)
//         ... result.Lines() ...
class TDataQuery {
public:
    // The comparisons on offer, in the order the window lists them: the six
    // comparisons, then "包含" and "开头是" for text fields.
    static const QStringList& Operators();
    // "包含" or "开头是": the value is matched as a piece of text, every
    // character of it literally, Latin letters in either case.
    static bool IsTextOperator(const QString& op);
    // The pattern a text operator matches `value` by: with '!' before each
    // '%', '_' and '!', so the value's own wildcards stand for themselves.
    static QString LikePattern(const QString& op, const QString& value);

    enum Outcome {
        Ran,        // the statement ran; `result` holds its rows
        Failed,     // the statement failed (the module showed why); no rows
        WrongValue, // the value is not of the field's form, or a text operator was given a
                    // field that holds no text (a message said so); nothing ran
        NotChosen,  // no system, table or field, or an unknown operator: nothing happens
    };

    // `programFolder` ends in a separator; `viewRecFlag` is "0" in the normal
    // instance and "1" in the recycle-bin instance.
    TDataQuery(const QString& programFolder, const TSystemList& systems, const QString& viewRecFlag,
               TDBDataModule& db);

    const TSystemList& Systems() const { return systems_; }

    // Loads system i's project into the query's own catalogue, computes the
    // prefix and chooses the first table. False, loading nothing, for a
    // system whose display name is blank.
    bool ChooseSystem(int system);
    int ChosenSystem() const { return system_; }
    // One entry per table: the caption of its tree-name field, or the table's
    // name when that field is not among its listed fields.
    QStringList TableEntries() const;

    // Chooses table t of the loaded system; false for a blank entry or none.
    bool ChooseTable(int table);
    int ChosenTable() const { return table_; }
    // The listed fields of the chosen table and the caption of each (empty
    // where the caption list is shorter).
    const QStringList& Fields() const { return fields_; }
    // The position of the chosen table's key field among its listed fields;
    // -1 when it is not listed.
    int KeyField() const;
    const QStringList& FieldCaptions() const { return captions_; }

    // The select of the chosen table's listed fields, keeping the records of
    // the instance, ordered by key; with a value, also those whose field
    // compares with it by `op`. The value is the statement's one parameter.
    TStatement BuildStatement(int field, const QString& op, const QString& value) const;

    // Runs the query of the window's button: the typed value is converted
    // to the field's form first (see ConvertValue). `result` is replaced
    // when the outcome is Ran or Failed and stays as it was otherwise.
    Outcome Query(int field, const QString& op, const QString& typed, TQueryResult& result);

    const TINIParams& Catalogue() const { return catalogue_; }
    const QString& Prefix() const { return prefix_; }

private:
    QString programFolder_;
    const TSystemList& systems_;
    QString viewRecFlag_;
    TDBDataModule& db_;

    TINIParams catalogue_;
    QString prefix_;
    int system_ = -1;
    int table_ = -1;
    QStringList fields_;
    QStringList captions_;
};

// The table prefix of the query: as the main window computes it, but a project
// that names no "User ID" at all keeps the prefix of the system chosen before.
QString QueryPrefixFor(const TINIParams& catalogue, const QString& previous);

// The message for "包含" or "开头是" on a field that holds no text.
QString TextOperatorMessage(const QString& op, const QString& fieldCaption);
