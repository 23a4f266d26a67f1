#pragma once

#include "TDBQuery.h"
#include "TReportWriter.h"
#include "TTreeModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class TBrowserSession;
class TDBDataModule;
struct TStatement;

enum class TReportKind { List = 0, Summary = 1 };

// The print command without its windows: the document head, the list walk or
// the summary walk, and the document end, written to a TReportWriter.
//
//     TReportRecorder recorder;
//     TReportBuilder builder(session, db, recorder);
//     if (builder.Build(node, TReportKind::List) != TReportBuilder::Cancelled) ...
//
// Statements run per level by default: each table the walk needs is read
// with one select, and the figures of the children of a summary come from
// one grouped select per table and role. PerNode issues one record statement
// per node and four aggregate statements per flagged field per child instead;
// both write the same commands, and tests hold them to that.
class TReportBuilder {
public:
    using NodeId = TTreeModel::NodeId;
    enum class Statements { PerLevel, PerNode };
    enum Outcome {
        Complete,
        Stopped,    // a statement or a caption failed; what was written stays
        Incomplete, // written to the end, but a record, children or column
                    // statement failed, so records are missing
        Cancelled,  // Progress said stop
    };

    TReportBuilder(const TBrowserSession& session, TDBDataModule& db, TReportWriter& writer);

    Statements Mode = Statements::PerLevel;
    // Called as the body advances: `done` of `total` steps (records of a list,
    // children of a summary). Returning false cancels the report.
    std::function<bool(int done, int total)> Progress;

    Outcome Build(NodeId node, TReportKind kind);

    // Every figure a summary printed, in order, for a spreadsheet of them:
    // the record it is over (the node's text, or a child's tree name and
    // key as the tree shows them), the field's caption, the role's word
    // ("总计", "平均", "最大", "最小") and the value as printed.
    struct TFigure {
        QString Record, Field, Role, Value;
    };
    QList<TFigure> Figures;
    static QString RoleWord(int role);

    // The text standing in the title after the node's text.
    static QString TitleSuffix(TReportKind kind);
    // "制表日期：" and today's date in the short date format.
    static QString DateLine();
    // 39 full-width hyphens.
    static const QString Separator;
    static const QString HeadFont;
    // Shown while the report is built, and when it is complete.
    static const QString BusyText;
    static const QString FinishedText;

    // The aggregate statements of a field of table t, role 0 to 3 (sum,
    // average, maximum, minimum); with a condition field, its value as the
    // one parameter.
    enum Role { Sum, Average, Max, Min };
    TStatement AggregateStatement(Role role, const QString& field, int t,
                                  const QString& conditionField = {},
                                  const QString& value = {}) const;
    // "【caption】总计:value  " and the like; Role -1 for a field line.
    static QString Line(int role, const QString& caption, const QString& value);
    // The list report's size for a record `depth` levels down from where the
    // report starts (1: the first level printed): 14 − 3 × depth, never below
    // 5 points.
    static int ListFontSize(int depth);

private:
    // Table t's "+"-lists, split once per report.
    struct Lists {
        QStringList fields, captions, print;
        QStringList roles[4];
        bool printed(const QString& field) const;
        // Per result column of the table's selects, the position of its
        // field in the lists (-1: none), found once.
        QList<int> columnFields;
        QStringList columnNames;
    };
    // A level read whole: the rows of table t that the instance shows, by key.
    struct Level {
        TDBQuery rows;
        QHash<QString, int> byKey; // record number of the first row of each key
        bool usable = false;       // false: the key is no result column; read per node
    };
    // One role's figures over table t, by the value of the parent link.
    struct Grouped {
        bool failed = false;
        QStringList fields;
        QHash<QString, QStringList> byParent; // one text per field
    };

    // False when the report stops.
    bool walk(NodeId root);
    bool summary(NodeId node);
    // The field lines of the current row; `any` tells whether one was written.
    bool fieldLines(int t, const TDBQuery& row, bool& any);
    bool figures(int t, const QString& conditionField, const QString& value, bool perChild,
                 const QString& record);
    void separator();
    bool captionMissing(int t, int i);
    bool progress(int done, int total);

    Lists& lists(int t);
    // The result columns of table t's column statement, run once per report
    // in PerLevel mode.
    QStringList columns(int t);
    Level& level(int t);
    // The per-child figures of table t for one role; nullptr when the
    // grouped select failed and the per-child statements must run.
    const Grouped* grouped(int t, Role role);

    const TBrowserSession& session_;
    TDBDataModule& db_;
    TReportWriter& w_;
    std::map<int, Lists> lists_;
    std::map<int, QStringList> columns_;
    std::map<int, Level> levels_;
    std::map<std::pair<int, int>, Grouped> grouped_;
    bool cancelled_ = false;
    bool missing_ = false; // a record, children or column statement failed
};
