#pragma once

#include "TTreeModel.h"

#include <QString>

// Trees written as text, one node a line, one blank of indent per depth:
// the fixtures and expectations of the browser tests.
void BuildTree(TTreeModel& tree, const QString& text);
QString TreeToText(const TTreeModel& tree);
