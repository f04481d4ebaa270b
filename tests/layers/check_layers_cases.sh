#!/usr/bin/env bash
# The include-layer check refuses upward includes and passes the allowed ones.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "$2" >"$tree/$1"; }
expect() { # expect pass|fail FILE INCLUDE [FILE-THAT-EXISTS]; INCLUDE as "x" unless given as <x>
  rm -rf "${tree:?}"/*
  case $3 in
  \<*) put "$2" "#include $3" ;;
  *) put "$2" "#include \"$3\"" ;;
  esac
  [ $# -lt 4 ] || put "$4" ""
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
# Headers in angle brackets from a folder of the repository count as quoted ones.
expect fail model/a.cpp '<startup/Interface.h>'
expect fail core/a.h '<model/report/clsProblemReport.h>'
expect fail tests/core/test_a.cpp '<model/GLOBAL.h>'
expect fail output/a.cpp '<ui/list/frmProblemList.h>'
expect fail ui/report/a.cpp '<ui/list/frmProblemList.h>'
expect fail ui/report/rules/a.cpp '<ui/report/frmProblemReport.h>'
expect pass model/a.cpp '<core/UTIL.h>'
expect pass ui/report/a.cpp '<ui/report/rules/WorkflowRules.h>'
expect pass model/a.cpp '<QString>'
expect pass core/a.cpp '<QtWidgets/QWidget>'
expect pass model/a.cpp '<gtest/gtest.h>'
# "../" and "./" go from the including file; "dir/../" is taken out.
expect fail ui/report/a.cpp ../list/frmProblemList.h
expect fail ui/report/Sub/a.cpp ../../list/QueryViewMenus.h
expect fail output/a.cpp ../ui/list/frmProblemList.h
expect fail model/query/a.cpp ../../startup/Interface.h
expect fail ui/list/rules/a.cpp ../frmProblemList.h
expect fail core/a.cpp ./gui/FormUtil.h
expect fail ui/report/a.cpp ui/report/../list/frmProblemList.h
expect fail model/a.cpp '<model/../startup/Interface.h>'
expect pass ui/list/a.cpp ../report/frmProblemReport.h
expect pass ui/report/rules/a.cpp ../../../startup/Interface.h
expect pass tests/ui/report/qtest_a.cpp ../ListFixture.h
expect pass startup/a.cpp ../model/GLOBAL.h
# A quoted path with a folder is found beside the including file before the root.
expect fail core/a.cpp gui/FormUtil.h core/gui/FormUtil.h
expect fail startup/a.cpp gui/frmConnect.h startup/gui/frmConnect.h
expect pass ui/report/a.cpp rules/WorkflowRules.h ui/report/rules/WorkflowRules.h
expect pass model/a.cpp core/UTIL.h core/UTIL.h
echo "ok"
