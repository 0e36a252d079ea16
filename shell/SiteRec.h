#pragma once
// The site record lives with the orbit model (the numeric code reads it); the controller adds the
// state taken once at creation.

#include "orbit/model/SiteRec.h"

namespace zm {

// Seconds from UTC of the local time zone now.
int32_t localTimeDifferenceSeconds();
// Fills the state fields taken when the controller is created: timeDiff and the system version.
void initialiseSiteRecState(SiteRec& site);

}  // namespace zm
