#pragma once

#include "platform/db/Database.h"

#include <QString>

namespace db {

// A selection handed from one window to another (a picker's list): the
// statement text, always one of the program's own constants, and the values
// it binds. Operator input only ever reaches the database as a bound value.
struct Query
{
    QString sql;
    Params params;

    bool isEmpty() const { return sql.isEmpty(); }
    Rows run(const Connection &c) const { return c.query(sql, params); }
};

} // namespace db
