#pragma once

// Two readings of one row compared: what another station changed between the
// moment a window (or a run) read a row and the moment it writes over it.

#include "platform/db/Database.h"

#include <QStringList>

namespace db {

// The columns (all of before's, or those named) whose values differ between
// the two readings. A column missing from either reading is not compared;
// Null equals Null whichever reader typed it.
QStringList changedColumns(const Row &before, const Row &after, const QStringList &columns = {});

} // namespace db
