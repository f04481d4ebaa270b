#pragma once

// The list's project for the tests of the windows and the output; the rules'
// tests use tests/ui/list/rules/ListProjectFixture.h alone.
#include "output/CustomReport.h"
#include "tests/ui/list/rules/ListProjectFixture.h"
