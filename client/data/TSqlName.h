#pragma once

#include <QString>
#include <QStringView>

// Table and column names as they stand in statement texts. A plain name
// (letters of any script, digits and "_", not beginning with a digit, not a
// reserved word) stands as it is, and every product then matches it without
// regard to letter case, as Access and the project files do; any other name
// must be quoted, and quoted names are matched exactly.
bool IsPlainSqlName(QStringView name);
// The name as it stands in a statement: plain ones as they are, others in
// double quotes (a quote inside doubled).
QString SqlName(const QString& name);
