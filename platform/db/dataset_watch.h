// A watcher of one dataset's posts, for what is kept beside the database in step with a row.
#pragma once

#include <functional>

class TADOQuery;

// `watcher` runs with written false before each Post writes the current row (a throw stops the post) and with
// written true once it is written; an empty function removes it. One watcher per dataset.
void SetPostWatcher(TADOQuery &dataset, std::function<void(TADOQuery &, bool written)> watcher);
