#pragma once

// The query builder's project for the tests of the windows themselves; the
// rules' tests use tests/ui/query/rules/QueryRulesFixture.h alone.
#include "tests/support/ModalDialogs.h"
#include "tests/ui/query/rules/QueryRulesFixture.h"

#include <QApplication>
#include <QDialog>
