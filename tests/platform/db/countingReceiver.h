// A receiver for these tests that counts the rows a statement hands it; `onRow` sees each row's
// number (from 1) and may wait, to take rows slowly, or throw, to stop taking them.
#pragma once

#include "platform/db/dbConnection.h"

#include <functional>

class CountingReceiver : public plat::db::RowReceiver
{
public:
    void describe(const plat::db::StatementResult &) override {}
    void row(const plat::db::StoredCell *, int) override
    {
        ++rows;
        if (onRow)
            onRow(rows);
    }
    int rows = 0;
    std::function<void(int)> onRow;
};
