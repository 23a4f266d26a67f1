#pragma once

#include "BrowserFixture.h"
#include "TReportBuilder.h"

#include <QString>
#include <QStringList>

// Three levels with what the reports must get right: a record whose printed
// fields are all blank, NULL amounts, records in the recycle bin, a state
// other than 0 and 1, a summed key that is not printed, a record without
// children. Table t lists Name, K<t>, K<t-1> (t > 0) and Amount.
void AddReportSystem(TBrowserFixture& f, const QString& project = QStringLiteral("Rep"),
                     const QString& extra = {});

// The node of the session's tree with that text (after the system was
// entered), or None.
TBrowserSession::NodeId NodeWithText(const TBrowserSession& s, const QString& text);

// Builds a report into a recorder; the outcome goes to `outcome` when given.
TReportStream BuildStream(TBrowserFixture& f, TBrowserSession::NodeId node, TReportKind kind,
                          TReportBuilder::Statements mode = TReportBuilder::Statements::PerLevel,
                          TReportBuilder::Outcome* outcome = nullptr);
