#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

struct TINIParams;

// What the property window builds for one record, decided without widgets:
// the window creates one control per entry, with these names, places and
// texts, and wires them as their kind says.

// A control created beside or over a field's edit.
struct TCompanion {
    enum Kind {
        ParentChooser, // "CB": the parent record; writes its key
        DatePicker,    // "DateP": writes the date in the short date format
        ColourBox,     // "CCB": writes the colour as a signed decimal
        SexChooser,    // "GCB": writes "男" or "女"
        FileButton,    // "SBN": writes the chosen file's full path
        LaunchButton,  // "SB": hands Command and Parameters to the launcher
    };
    Kind kind = LaunchButton;
    QString Name;
    QRect Geometry;
    QString Caption; // buttons
    int Glyph = -1;  // buttons: the image of the window's glyph list
    QString Command; // launch buttons, fixed when built
    QString Parameters;
    QStringList Items;  // choosers: what the list shows
    QStringList Values; // choosers: what each item writes into the edit
    int Selected = -1;  // choosers: the item shown first, -1 for none
    bool operator==(const TCompanion&) const = default;
};

// One field of the record: its labelled edit and its companions.
struct TFieldEditor {
    int Index = 0;
    QString Field;   // as the record query names it
    QString Caption; // the edit's label: the caption entry + ":"
    QString Value;   // the stored value as text, trimmed: the edit's text and hint
    QString Name;    // "LE" + Index
    QRect Geometry;  // after the companions that resize it
    bool Visible = true;
    QList<TCompanion> Companions;
};

struct TPropertyPlan {
    static constexpr int RowsPerColumn = 13;
    int Columns = 1;
    int Width = 0; // Columns x the design width
    QList<TFieldEditor> Fields;
    // "NAME=LE2", one per shown field in field order.
    QStringList FieldEditors;
    QString TreeNameEditor;
    bool OkVisible = true;
};

// What the window reads before it builds.
struct TPropertyInput {
    const TINIParams* Catalogue = nullptr;
    int Table = 0;
    // The record query's columns and the record's values; no values when the
    // query gave no row (the group box then stays empty).
    QStringList FieldNames;
    std::optional<QStringList> Values;
    // "key=tree name" of the parent table's records (table > 0).
    QStringList ParentList;
    QString ProgramFolder;  // ends in a separator
    QString ProgramsFolder; // "%ProgramFiles%" expanded
    int DesignWidth = 0;
};

TPropertyPlan BuildPropertyPlan(const TPropertyInput& input);

// The entry of FieldEditors for `field` (names compared without regard to
// case): the editor's name, or empty when the field has none.
QString EditorOf(const QStringList& fieldEditors, const QString& field);

// "%ProgramFiles%" expanded into at most 100 characters; the text stays as it
// is when the variable is not set, as Windows leaves unknown variables.
QString ProgramsFolder();
