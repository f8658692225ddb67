#include "store_sql.h"

namespace leaderboard::sql {

std::unique_ptr<Store> openPostgres(const std::string&, std::string& error, const StoreSettings&) {
    error = "PostgreSQL is not built in yet";
    return nullptr;
}

}  // namespace leaderboard::sql
