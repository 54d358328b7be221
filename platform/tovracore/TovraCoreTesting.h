#pragma once
// Test-only view into the core library: the number of its records alive in the process (made by
// the library and not yet freed with their free function). Tests check that it returns to its
// starting value, as they do with the CF live count.

long tovraCoreLiveRecordCount();
