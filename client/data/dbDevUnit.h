#pragma once

// Data access of Client: the database module with its one connection, the
// select builders and the paging state.
#include "TBrowControl.h"
#include "TConnectString.h"
#include "TDBColumn.h"
#include "TDBDataModule.h"
#include "TDBQuery.h"
#include "TSelectBuilder.h"
#include "TStatement.h"
