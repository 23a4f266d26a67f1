#pragma once

#include "TBrowserSession.h"

class QWidget;
class TDBDataModule;

// The print command: the print-type dialog, the report built under a
// progress dialog, "创建报表完毕！", and the report window. Nothing is
// written when either dialog is cancelled; a report that stopped on a
// failed statement opens as far as it was built.
void PrintReport(QWidget* parent, const TBrowserSession& session, TDBDataModule& db,
                 TBrowserSession::NodeId node);
