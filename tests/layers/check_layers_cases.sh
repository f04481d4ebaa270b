#!/usr/bin/env bash
# The include-layer check refuses upward includes and passes the allowed ones.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "$2" >"$tree/$1"; }
expect() { # expect pass|fail FILE INCLUDE
  rm -rf "${tree:?}"/*
  put "$2" "#include \"$3\""
  if "$check" "$tree" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "$2 including $3: expected $1, got $got"
    exit 1
  fi
}

expect fail model/a.cpp startup/Interface.h
expect fail core/a.h model/report/clsProblemReport.h
expect fail cache/a.cpp core/gui/FormUtil.h
expect fail startup/a.cpp ui/list/frmProblemList.h
expect fail startup/a.cpp startup/gui/frmConnect.h
expect fail ui/a.cpp startup/main.cpp
expect fail server/a.cpp startup/Interface.h
expect fail model/a.cpp server/ServerPage.h
expect fail tests/core/test_a.cpp model/GLOBAL.h
expect fail tests/cache/test_a.cpp tests/startup/ServerFixture.h
expect fail ui/report/rules/a.cpp ui/report/frmProblemReport.h
expect fail ui/list/rules/a.h core/gui/FormUtil.h
expect fail startup/a.cpp ui/report/rules/WorkflowRules.h
expect fail tests/ui/report/rules/test_a.cpp tests/ui/report/ItemLooks.h
expect fail output/a.cpp ui/list/frmProblemList.h
expect fail ui/report/a.cpp ui/list/frmProblemList.h
expect fail ui/report/a.cpp ui/list/QueryViewMenus.h
expect fail ui/report/rules/a.cpp ui/list/rules/ProblemListRows.h
expect pass model/a.cpp core/UTIL.h
expect pass startup/gui/a.cpp ui/list/frmProblemList.h
expect pass core/gui/a.cpp startup/Interface.h
expect pass server/a.cpp cache/clsProjectDB.h
expect pass cache/a.cpp Beside.h
expect pass tests/startup/test_a.cpp tests/support/ScriptedPrompt.h
expect pass tests/ui/qtest_a.cpp startup/Interface.h
expect pass ui/report/rules/a.cpp startup/Interface.h
expect pass ui/report/a.cpp ui/report/rules/WorkflowRules.h
expect pass ui/list/rules/a.cpp ui/report/rules/WorkflowRules.h
expect pass output/a.cpp model/query/ProblemListWindow.h
expect pass ui/list/a.cpp output/REPORTS.h
expect pass tests/output/qtest_a.cpp ui/list/frmProblemList.h
expect pass tests/ui/report/qtest_a.cpp ui/list/frmProblemList.h
expect pass ui/list/a.cpp ui/report/frmProblemReport.h
echo "ok"
