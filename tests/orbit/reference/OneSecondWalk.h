#pragma once
// The pass search as the plain one-second walk, every step computed: the reference that the
// program's search (which jumps over steps whose outcome is certain) is compared against.

#include "orbit/propagation/PassSearch.h"

namespace zm::orbit {

PassSearchResult searchPassOneSecondWalk(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                                         const PassSearchContext& context);

}  // namespace zm::orbit
