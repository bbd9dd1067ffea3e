/*
 * Defines the fetch health cell, which starts with no failures and no notice.
 */
#include "core/features/home/domain/fetch_health.h"

const ValueCell<FetchHealth> fetchHealthProvider{[](Ref &) { return FetchHealth{}; }};
