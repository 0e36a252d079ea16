#pragma once
// Fault injection for the globe's scene library, linked into the test build only: while a name is
// set, every call of that name fails (status 0), e.g. "Q3PolyLine_Submit"; null clears them all.

namespace zm::test {

void q3FailCallsNamed(const char* name);

}  // namespace zm::test
