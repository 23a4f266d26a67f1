#pragma once

#include "TStatement.h"

#include <QString>
#include <QStringView>

struct TINIParams;
class TBrowControl;

// How a product limits the rows of a page, chosen by the project's "DBMS Name".
enum class TPageDialect {
    Top,    // "Select  top N ...": MS Jet and every product not named below
    Oracle, // an inner ordered select wrapped in "... where rownum<=N"
    Limit,  // "... LIMIT N": SQLite, PostgreSQL and MySQL
};
TPageDialect PageDialectOf(const QString& dbmsName);

// Turns a table position of a catalogue and up to two key values into a select.
// Only names from the project file and the instance's ViewRecFlag stand in the
// text; key values go into the statement's parameters, the parent key first.
// A key is present when it is not empty.
//
// The builder keeps pointers to the catalogue and the paging state: both must
// outlive it. It is cheap; make one where it is needed.
//     TSelectBuilder builder(catalogue, TablePrefix, ViewRecFlag, &browControl);
//     TStatement page = builder.BuildPageSelect(t, parentKey, bound, false, true, true);
class TSelectBuilder {
public:
    TSelectBuilder(const TINIParams& catalogue, const QString& tablePrefix,
                   const QString& viewRecFlag, const TBrowControl* paging = nullptr);

    // All records of table t (for the tree and the property window).
    TStatement BuildSelect(int t, const QString& parentKey, const QString& key, bool allColumns,
                           bool ascending) const;
    // As BuildSelect, keeping only the records whose RecFlag is ViewRecFlag.
    TStatement BuildViewSelect(int t, const QString& parentKey, const QString& key, bool allColumns,
                               bool ascending) const;
    // One page of table t from the bound key on (upwards: key >= bound, else
    // key <= bound), at most PageSize rows (100 without a paging state).
    TStatement BuildPageSelect(int t, const QString& parentKey, const QString& boundKey,
                               bool allColumns, bool ascending, bool upwards) const;

    // " * ", or the table's field list joined by "," without blanks.
    QString ColumnPart(int t, bool allColumns) const;
    // TablePrefix + the table's name.
    QString QualifiedTable(int t) const;
    TPageDialect Dialect() const;
    int PageSize() const;

private:
    QString keyField(int t) const;
    QString orderClause(int t, bool ascending) const;
    QString viewFilter() const;

    const TINIParams* catalogue_;
    QString tablePrefix_;
    QString viewRecFlag_;
    const TBrowControl* paging_;
};

// 1-based byte position (in the GBK code page) of the last `c` in `s`, scanning
// from the end down to position 2; 1 when `c` is found nowhere after the first
// byte, 0 for an empty text. `c` must be an ASCII character, which never
// stands inside a double-byte character.
int LastCharPos(QChar c, QStringView s);
